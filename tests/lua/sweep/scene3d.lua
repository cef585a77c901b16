-- The hostile sweep of the scene3d module.
require("modulesweeps").run(require "testing", "scene3d", 1)
