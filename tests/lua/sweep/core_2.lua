-- The hostile sweep of the core module, part 2 of 4.
require("modulesweeps").run(require "testing", "core", 2)
