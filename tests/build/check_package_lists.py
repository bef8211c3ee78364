#!/usr/bin/python3
"""Checks that a package list of scripts/install-deps is complete for a build: every file the build
read and every program the build, the scripts and the tests started is owned by a package that a
fresh machine of this Debian release gets from the list, directly or through the packages'
dependencies (and recommendations, which apt installs too), or that the machine has before the list
(its essential and required packages, apt, git and ca-certificates).

The files come from the build folder: the compilers' dependency files as ninja keeps them, every
absolute path in the build's commands and CMake's cache, the subprograms the compiler drivers start
(asked with -###), and the files and tools the resource compilers' preprocessors read. The programs
started by name come from the record the test command keeps while it runs (SLEWLINE_EXEC_LOG,
written by scripts/lib/exec-trace.sh): what really ran, not what a script's text seems to name.
Without that record (a check run by hand) only the build's files are checked, and it says so.

Usage: check_package_lists.py SOURCE_DIR BUILD_DIR LIST [TARGET...]
LIST is demo or test, or a file of package names, one a line (a list to try the check with); with
TARGETs, only what building them reads is checked."""
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys

# The PATH the test command runs with (scripts/lib/test-environment.sh).
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
# What a minimal Debian root has before the list, beside its essential and required packages.
BASE = ["apt", "git", "ca-certificates"]
# Merged /usr: a package may record /lib/x as well as /usr/lib/x.
MERGED = ("bin", "sbin", "lib", "lib32", "lib64", "libx32")


def owners_of_every_path():
    owners = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[:-len(".list")].split(":")[0]
        with open(listing, encoding="utf-8", errors="surrogateescape") as lines:
            for line in lines:
                owners.setdefault(line.rstrip("\n"), set()).add(package)
    return owners


def installed_packages():
    """name -> (priority, essential, dependency groups) of every installed package; and name ->
    the installed packages that provide it."""
    packages, provides = {}, {}
    with open("/var/lib/dpkg/status", encoding="utf-8", errors="replace") as status:
        for stanza in status.read().split("\n\n"):
            fields, key = {}, None
            for line in stanza.splitlines():
                if line[:1] in (" ", "\t") and key:
                    fields[key] += " " + line.strip()
                elif ":" in line:
                    key, _, value = line.partition(":")
                    fields[key] = value.strip()
            if "install ok installed" not in fields.get("Status", ""):
                continue
            name = fields["Package"]
            groups = []
            for field in ("Pre-Depends", "Depends", "Recommends"):
                for group in filter(None, (g.strip() for g in fields.get(field, "").split(","))):
                    groups.append([re.split(r"[\s(:]", choice.strip(), maxsplit=1)[0] for choice in group.split("|")])
            entry = packages.setdefault(name, [fields.get("Priority", ""), fields.get("Essential") == "yes", []])
            entry[2].extend(groups)
            provides.setdefault(name, set()).add(name)
            for provided in filter(None, (p.strip() for p in fields.get("Provides", "").split(","))):
                provides.setdefault(re.split(r"[\s(:]", provided, maxsplit=1)[0], set()).add(name)
    return packages, provides


def closure(roots, packages, provides):
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        for real in provides.get(name, ()):
            if real in seen:
                continue
            seen.add(real)
            for group in packages[real][2]:
                # Any installed choice of an "a | b" may be the one apt takes.
                todo.extend(choice for choice in group if choice in provides)
    return seen


def aliases(path):
    path = os.path.normpath(path)
    yield path
    parts = path.split("/")
    if len(parts) > 2 and parts[1] == "usr" and parts[2] in MERGED:
        yield "/" + "/".join(parts[2:])
    elif len(parts) > 1 and parts[1] in MERGED:
        yield "/usr" + path


def link_chain(path):
    """The path and every path its symbolic links pass through, to the file itself."""
    chain, current = [], os.path.normpath(path)
    for _ in range(40):
        chain.append(current)
        if not os.path.islink(current):
            break
        target = os.readlink(current)
        current = os.path.normpath(os.path.join(os.path.dirname(current), target))
    real = os.path.realpath(path)
    if real not in chain:
        chain.append(real)
    return chain


def run(command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, errors="replace", check=False)


def which(name):
    return shutil.which(name, path=SYSTEM_PATH)


def ninja(build, *args):
    result = run(["ninja", "-C", build, *args])
    if result.returncode != 0:
        sys.exit(f"FAILED: ninja -t {args[1]} in {build}: {result.stderr.strip() or result.stdout.strip()}")
    return result.stdout


def command_parts(command):
    """The words of each command a build line runs: ninja's lines chain them with "&&", after a
    "cd FOLDER" or around a ":"."""
    parts = []
    for part in command.split(" && "):
        try:
            words = shlex.split(part)
        except ValueError:
            continue
        if words and words[0] not in (":", "cd"):
            parts.append(words)
    return parts


def build_commands(build, targets):
    return [line for line in ninja(build, "-t", "commands", *targets).splitlines() if line.strip()]


def dependency_files(build, targets):
    outputs = [line for line in ninja(build, "-t", "inputs", *targets).splitlines() if line.strip()] if targets else []
    listing = ninja(build, "-t", "deps", *outputs) if targets else ninja(build, "-t", "deps")
    return {line.strip() for line in listing.splitlines() if line.startswith("    ")}


def driver_subprograms(build, commands):
    """The programs each kind of compiler and link command starts, as the driver prints them with -###."""
    found, kinds = set(), set()
    for words in (words for command in commands for words in command_parts(command)):
        if not re.search(r"(^|/)(c\+\+|cc|g\+\+|gcc|clang|clang\+\+)(-[0-9]+|-posix|-win32)?$",
                                      re.sub(r"^.*?(i686-w64-mingw32-)", "", words[0])):
            continue
        kind = (words[0], "-c" in words, tuple(w for w in words if w.startswith(("-fuse-ld", "--target", "-fsanitize"))))
        if kind in kinds:
            continue
        kinds.add(kind)
        asked = run(words + ["-###"], cwd=build)
        for line in asked.stderr.splitlines():
            if line.startswith(' "'):
                found.add(shlex.split(line)[0])
    return found


def resource_reads(commands):
    """The preprocessor each resource compiler starts and the files it reads: windres runs the
    mingw-w64 C compiler found on PATH, llvm-rc the clang in its own folder, each with the mingw-w64
    headers (listed here by the mingw-w64 C compiler)."""
    files = set()
    scanner = which("i686-w64-mingw32-gcc")
    for words in (words for command in commands for words in command_parts(command)):
        tool = os.path.basename(words[0])
        if "windres" in tool:
            started = scanner
        elif "llvm-rc" in tool:
            started = os.path.join(os.path.dirname(os.path.realpath(words[0])), "clang")
        else:
            continue
        if started is None or scanner is None:
            continue  # then the build itself has failed: windres cannot run without it
        files.add(started)
        includes = [words[i + 1] for i, w in enumerate(words[:-1]) if w in ("-I", "/I")]
        script = next(w for w in reversed(words) if w.endswith(".rc"))
        listed = run([scanner, "-E", "-M", "-xc", "-DRC_INVOKED", *[f"-I{i}" for i in includes], script])
        files.update(listed.stdout.replace("\\\n", " ").split()[1:])
    return files


def started_programs():
    """The programs the test command's processes started by name so far, as its record holds them;
    None when there is no record."""
    log = os.environ.get("SLEWLINE_EXEC_LOG")
    if not log or not os.path.isfile(log):
        return None
    with open(log, encoding="utf-8", errors="surrogateescape") as lines:
        return {line.rstrip("\n") for line in lines if line.startswith("/")}


def main():
    if len(sys.argv) < 4 or not (sys.argv[3] in ("demo", "test") or os.path.isfile(sys.argv[3])):
        sys.exit(__doc__)
    source, build, purpose, targets = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3], sys.argv[4:]
    if purpose in ("demo", "test"):
        listed = run([os.path.join(source, "scripts", "install-deps"), "--list", purpose])
        if listed.returncode != 0:
            sys.exit(f"FAILED: scripts/install-deps --list {purpose}: {listed.stderr.strip()}")
        wanted = listed.stdout.split()
    else:
        with open(purpose, encoding="utf-8") as names:
            wanted = names.read().split()
        purpose = os.path.basename(purpose)

    packages, provides = installed_packages()
    missing = [name for name in wanted if name.split(":")[0] not in provides]
    if missing:
        sys.exit(f"FAILED: the {purpose} list names packages that are not installed here: {' '.join(missing)}")
    base = [name for name, (priority, essential, _) in packages.items() if essential or priority == "required"]
    available = closure([name.split(":")[0] for name in wanted] + BASE + base, packages, provides)
    owners = owners_of_every_path()

    commands = build_commands(build, targets)
    files = dependency_files(build, targets)
    for command in commands:
        for word in re.findall(r"(?<![\w./-])/[\w.+/-]+", command):
            files.add(word.rstrip(":"))
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = re.match(r"[\w-]+:(?:FILEPATH|PATH)=(/.+)$", line.strip())
            if match and not targets:
                files.add(match.group(1))
    files |= driver_subprograms(build, commands)
    files |= resource_reads(commands)
    tools, started = set(), None
    if targets:
        tools = {"cmake", "ninja"}
    else:
        started = started_programs()
        files |= started or set()

    findings = []
    for tool in sorted(tools):
        path = which(tool)
        if path is None:
            findings.append(f"{tool}: run by name, but not on {SYSTEM_PATH}")
        else:
            files.add(path)
    checked = 0
    # Ninja names the build's own files relative to the build folder (1.12 lists them as inputs).
    for path in sorted({os.path.normpath(os.path.join(build, path)) for path in files}):
        if path.startswith((source + "/", build + "/")) or not os.path.isfile(path):
            continue
        checked += 1
        for step in link_chain(path):
            if step.startswith("/etc/alternatives/") or \
                    (os.path.islink(step) and os.readlink(step).startswith("/etc/alternatives/")):
                continue  # made by update-alternatives for the package that registered it
            names = set().union(*(owners.get(alias, set()) for alias in aliases(step)))
            if not names:
                findings.append(f"{step}: owned by no package" + (f" (reached from {path})" if step != path else ""))
            elif not names & available:
                via = f" (reached from {path})" if step != path else ""
                findings.append(f"{step}: owned by {', '.join(sorted(names))}, which the {purpose} list does not install{via}")
    for finding in findings:
        print(f"FAILED: {finding}")
    what = f"building {' '.join(targets)}" if targets else "the build read and the run started"
    print(f"{checked} files {what}, against {len(wanted)} packages of the {purpose} list "
          f"({len(available)} with what they bring and the base): {len(findings)} not covered")
    if not targets:
        if started is None:
            print("programs started by name: not checked, there is no record of a test run "
                  "(scripts/test keeps one in SLEWLINE_EXEC_LOG)")
        else:
            print(f"programs started by name: {len(started)}, from the record of this test run")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
