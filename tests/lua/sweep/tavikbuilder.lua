-- The hostile sweep of the tavikbuilder module.
require("modulesweeps").run(require "testing", "tavikbuilder", 1)
