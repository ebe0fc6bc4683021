// Whole-map operations (union, intersection, difference, folds, mapping, traversal, list views).
