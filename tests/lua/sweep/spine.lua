-- The hostile sweep of the spine module.
require("modulesweeps").run(require "testing", "spine", 1)
