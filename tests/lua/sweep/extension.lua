-- The hostile sweep of the extension module.
require("modulesweeps").run(require "testing", "extension", 1)
