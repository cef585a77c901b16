-- The hostile sweep of the physics module.
require("modulesweeps").run(require "testing", "physics", 1)
