-- The runner itself: a file runs and the standard libraries are open.
assert(type(string.format) == "function")
assert(select("#", 1, 2, 3) == 3)
