-- The hostile sweep of the studio module, part 1 of 2.
require("modulesweeps").run(require "testing", "studio", 1)
