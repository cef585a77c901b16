-- encrypted
return { name = "main", run = function() end }
