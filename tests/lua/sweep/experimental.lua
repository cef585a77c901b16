-- The hostile sweep of the experimental module.
require("modulesweeps").run(require "testing", "experimental", 1)
