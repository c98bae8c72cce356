#!/usr/bin/env python3
"""Compiles each named file alone with clang using its build's flags: a .cpp to unoptimised
assembly thrown away (the code generator is what refuses a vector intrinsic outside a function
built for its instruction set), a header parsed alone (-fsyntax-only).

A .cpp takes its own compile command; a header takes the command of the .cpp of the same name,
else of another .cpp in its folder (or the nearest folder above), and is parsed as the first
and only file: what it uses and does not include is an error. Called by check-includes.sh.
Usage: check_includes.py <compile_commands.json> <jobs> files...
"""
import json
import re
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def load(path):
    with open(path) as f:
        entries = json.load(f)
    commands = {}
    for e in entries:
        source = os.path.realpath(os.path.join(e["directory"], e["file"]))
        args = e.get("arguments") or shlex.split(e["command"])
        commands.setdefault(source, (e["directory"], args))
    return commands


def flags_of(args):
    """The compile command without launcher, output and input."""
    out = []
    skip = False
    for i, a in enumerate(args):
        if skip:
            skip = False
            continue
        if i == 0 and os.path.basename(a) == "ccache":
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD"):
            continue
        out.append(a)
    if out and os.path.basename(out[0]) == "ccache":
        out = out[1:]
    return out


def text_of(path, cache={}):
    if path not in cache:
        try:
            with open(path, errors="replace") as f:
                cache[path] = f.read()
        except OSError:
            cache[path] = ""
    return cache[path]


def includes(source, header):
    """Whether source names header in an #include line (by its path from src/, tests/ or its own
    folder; a name alone is enough)."""
    name = os.path.basename(header)
    for line in text_of(source).splitlines():
        line = line.strip()
        if line.startswith("#include") and (f'/{name}"' in line or f'"{name}"' in line):
            return True
    return False


def command_for(path, commands):
    real = os.path.realpath(path)
    if real.endswith(".cpp"):
        return commands.get(real), real
    # A header is parsed with the flags of a file that includes it: its own .cpp, else one of its
    # folder, else any; a header nothing includes takes a neighbour's flags.
    stem = real[: -len(".h")]
    if stem + ".cpp" in commands:
        return commands[stem + ".cpp"], real
    folder = os.path.dirname(real)
    near = sorted(s for s in commands if os.path.dirname(s) == folder)
    for group in (near, sorted(commands)):
        for source in group:
            if includes(source, real):
                return commands[source], real
    while len(folder) > 1:
        same = sorted(s for s in commands if os.path.dirname(s) == folder)
        if same:
            return commands[same[0]], real
        folder = os.path.dirname(folder)
    return None, real


def autogen_info(directory, args):
    """The moc step's description of the target that compiles this command."""
    out = args[args.index("-o") + 1] if "-o" in args else ""
    marker = "/CMakeFiles/"
    if marker not in "/" + out:
        return None
    prefix, rest = ("/" + out).split(marker, 1)
    target = rest.split("/", 1)[0][: -len(".dir")]
    info = os.path.join(directory, prefix.lstrip("/"), "CMakeFiles", target + "_autogen.dir", "AutogenInfo.json")
    return info if os.path.exists(info) else None


def run_moc(files, commands, jobs):
    """moc output for the checked files that include it (a test includes its own .moc)."""
    infos = set()
    for f in files:
        real = os.path.realpath(f)
        if real.endswith(".cpp") and real in commands and (".moc\"" in text_of(real) or "moc_" in text_of(real)):
            info = autogen_info(*commands[real])
            if info:
                infos.add(info)
    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(lambda i: subprocess.run(["cmake", "-E", "cmake_autogen", i, "Debug"],
                                               stdout=subprocess.DEVNULL), sorted(infos)))


# The errors a missing include gives. Others (clang 14 lacks a few C++20 forms GCC takes, such as
# an aggregate built with parentheses) are reported apart and fail nothing.
INCLUDE_ERRORS = re.compile(
    r"incomplete (type|definition)|error: (.*file not found|use of undeclared identifier|unknown type name"
    r"|no (type|template|member) named|implicit instantiation of undefined template"
    # a class known only by its forward declaration is not known to derive from its base
    r"|cannot initialize .* with an [lr]value of type|incompatible operand types)"
    # an intrinsic in code not built for its instruction set: GCC takes a function's target on
    # to the lambdas inside it, clang does not
    r"|requires target feature|needs target feature|without '[a-z0-9]+' enabled changes the ABI"
)


def check(path, commands):
    found, real = command_for(path, commands)
    if not found:
        return path, None, "no compile command (not part of the build)"
    directory, args = found
    cmd = flags_of(args) + ["-w"]
    if real.endswith(".h"):
        cmd += ["-fsyntax-only", "-x", "c++", "-Wno-pragma-once-outside-header"]
    else:
        cmd += ["-S", "-O0", "-g0", "-o", os.devnull]
    cmd.append(real)
    run = subprocess.run(cmd, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return path, run.returncode == 0, run.stdout


def main():
    commands = load(sys.argv[1])
    jobs = max(1, int(sys.argv[2]))
    files = sys.argv[3:]
    run_moc(files, commands, jobs)
    failed = 0
    skipped = []
    other = []
    with ThreadPoolExecutor(jobs) as pool:
        for path, ok, output in pool.map(lambda f: check(f, commands), files):
            if ok is None:
                skipped.append(path)
            elif not ok and INCLUDE_ERRORS.search(output):
                failed += 1
                print(f"--- {path}")
                print(output, end="")
            elif not ok:
                first = next((l for l in output.splitlines() if "error:" in l), "")
                other.append(f"{path}: {first.split('error:', 1)[-1].strip()}")
    if skipped:
        print("Not in the build, not checked: " + " ".join(skipped))
    if other:
        print("Errors of clang's own, not of includes (the GCC build decides these):")
        print("\n".join("  " + o for o in other))
    print(f"{len(files) - len(skipped)} files parsed, {failed} with errors")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
