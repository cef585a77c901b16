-- The hostile sweep of the audioengine module.
require("modulesweeps").run(require "testing", "audioengine", 1)
