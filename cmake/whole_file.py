"""Writes a build output whole or not at all: the bytes go to a temporary file of its own beside the
target, which replaces the target only once it is complete and is removed on any failure."""
import os
import tempfile


def write_whole(target, data, mode=0o644):
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(target)),
                                         prefix="." + os.path.basename(target) + "-")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        os.chmod(temporary, mode)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
