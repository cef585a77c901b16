// Engine helpers that scripts reach through tv.utils.
#pragma once

#include <string>
#include <vector>

namespace tavik2d {

class Node;

namespace utils {

// Every descendant of node that matches name, in the order Node::enumerateChildren finds them
// (the same name syntax: "//" searches recursively, ".." moves up).
std::vector<Node*> findChildren(const Node& node, const std::string& name);

} // namespace utils
} // namespace tavik2d
