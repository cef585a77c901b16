-- The hostile sweep of the core module, part 4 of 4.
require("modulesweeps").run(require "testing", "core", 4)
