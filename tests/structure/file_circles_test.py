#!/usr/bin/env python3
"""The include graph of src/: no circle of files, every layer edge used.

A source and its header count as one file. A circle is a set of files each of
which needs the others, directly or through others: a strongly connected
component of more than one file of the include graph. The layers of
CMakeLists.txt (kalotra_layer NAME USES FOLDER...) name only layers declared
before them, and each folder a layer names is one its files include, directly
or through the headers they include.
"""
import os
import re
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SRC = os.path.join(ROOT, "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
LAYER = re.compile(r"^kalotra_layer\((\w+)((?:\s+USES(?:\s+\w+)+)?)\)", re.MULTILINE)


def file_includes(src=SRC):
    """Each source and header of src/ (as "folder/name.ext") -> those of src/ it includes."""
    includes = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if os.path.splitext(name)[1] not in (".h", ".cpp"):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                found = INCLUDE.findall(f.read())
            includes[os.path.relpath(path, src)] = {i for i in found if os.path.isfile(os.path.join(src, i))}
    return includes


def include_graph(includes):
    """File (folder/stem: a source and its header as one) -> the files it includes."""
    graph = {}
    for path, included in includes.items():
        node = os.path.splitext(path)[0]
        graph.setdefault(node, set()).update(os.path.splitext(i)[0] for i in included)
        graph[node].discard(node)
    return graph


def circles(graph):
    """The strongly connected components of more than one file, each sorted (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def enter(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        return (node, iter(sorted(graph.get(node, ()))))

    for root in sorted(graph):
        if root in index:
            continue
        work = [enter(root)]
        while work:
            node, successors = work[-1]
            succ = next(successors, None)
            if succ is not None:
                if succ not in index:
                    work.append(enter(succ))
                elif succ in on_stack:
                    low[node] = min(low[node], index[succ])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while not component or component[-1] != node:
                    component.append(stack.pop())
                    on_stack.discard(component[-1])
                if len(component) > 1:
                    found.append(sorted(component))
    return sorted(found)


def chain(graph, start, goal):
    """The files of one shortest chain of includes from start to goal."""
    before, queue = {start: None}, [start]
    while queue and goal not in before:
        node = queue.pop(0)
        for succ in sorted(graph.get(node, ())):
            if succ not in before:
                before[succ] = node
                queue.append(succ)
    path, node = [], goal
    while node is not None:
        path.append(node)
        node = before.get(node)
    return path[::-1]


def declared_layers(cmake=os.path.join(ROOT, "CMakeLists.txt")):
    """The layers in the order CMakeLists.txt declares them, each with the folders it USES."""
    with open(cmake, encoding="utf-8") as f:
        return [(name, uses.split()[1:]) for name, uses in LAYER.findall(f.read())]


def reached_folders(includes):
    """Folder -> the other folders of the headers its files include, directly or through headers."""
    reached = {}
    for path in includes:
        folder = path.split("/")[0]
        seen, todo = set(), list(includes[path])
        while todo:
            header = todo.pop()
            if header not in seen:
                seen.add(header)
                todo.extend(includes.get(header, ()))
        reached.setdefault(folder, set()).update(h.split("/")[0] for h in seen)
    for folder, others in reached.items():
        others.discard(folder)
    return reached


class FileCircles(unittest.TestCase):
    def test_no_files_need_each_other(self):
        graph = include_graph(file_includes())
        found = [" -> ".join(chain(graph, c[0], c[1]) + chain(graph, c[1], c[0])[1:]) for c in circles(graph)]
        self.assertEqual(found, [], "files that need each other:\n" + "\n".join(found))

    def test_a_circle_through_a_third_file_is_found(self):
        graph = {"a/x": {"b/y"}, "b/y": {"c/z"}, "c/z": {"a/x"}, "c/w": {"a/x"}, "d/v": {"d/u"}}
        self.assertEqual(circles(graph), [["a/x", "b/y", "c/z"]])
        self.assertEqual(chain(graph, "a/x", "c/z"), ["a/x", "b/y", "c/z"])

    def test_a_source_and_its_header_are_one_file(self):
        includes = {"a/x.h": set(), "a/x.cpp": {"a/x.h", "b/y.h"}, "b/y.h": set(), "b/y.cpp": {"b/y.h", "a/x.h"}}
        self.assertEqual(circles(include_graph(includes)), [["a/x", "b/y"]])

    def test_layers_name_only_layers_below(self):
        layers = declared_layers()
        self.assertEqual(layers[0], ("core", []))
        below, upward = set(), []
        for name, uses in layers:
            upward += [f"{name} -> {folder}" for folder in uses if folder not in below]
            below.add(name)
        self.assertEqual(upward, [], "layers that name a layer not declared before them")

    def test_every_declared_layer_edge_is_used(self):
        reached = reached_folders(file_includes())
        unused = [f"{name} -> {folder}" for name, uses in declared_layers()
                  for folder in uses if folder not in reached.get(name, set())]
        self.assertEqual(unused, [], "layer edges that no file of the layer uses")


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False, verbosity=2).result.wasSuccessful() else 1)
