-- The hostile sweep of the navmesh module.
require("modulesweeps").run(require "testing", "navmesh", 1)
