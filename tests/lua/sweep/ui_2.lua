-- The hostile sweep of the ui module, part 2 of 2.
require("modulesweeps").run(require "testing", "ui", 2)
