-- The hostile sweep of the taviksonara module.
require("modulesweeps").run(require "testing", "taviksonara", 1)
