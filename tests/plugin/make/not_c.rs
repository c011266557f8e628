// A source the make fragment has no rule for: it must say so, naming it.
