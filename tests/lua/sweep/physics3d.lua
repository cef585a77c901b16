-- The hostile sweep of the physics3d module.
require("modulesweeps").run(require "testing", "physics3d", 1)
