"""The one ending of the tree's static checks: every problem on a line of its own and exit status 1,
or the one line that says what was checked and exit status 0."""


def verdict(problems, checked):
    """Prints problems (a list of lines) or, when there are none, checked; returns the exit status."""
    for line in problems:
        print(line)
    if problems:
        return 1
    print(checked)
    return 0
