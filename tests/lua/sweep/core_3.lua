-- The hostile sweep of the core module, part 3 of 4.
require("modulesweeps").run(require "testing", "core", 3)
