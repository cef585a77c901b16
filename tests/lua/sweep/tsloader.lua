-- The hostile sweep of the tsloader module.
require("modulesweeps").run(require "testing", "tsloader", 1)
