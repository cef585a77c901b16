-- The hostile sweep of the ui module, part 1 of 2.
require("modulesweeps").run(require "testing", "ui", 1)
