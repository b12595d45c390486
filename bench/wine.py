"""The Windows half of bench/compare: each envdump.exe of a target whose
tests run under this machine's Wine, and cmd's `set` of the same bitness,
under Wine, with stdout to a file and to a terminal."""
import json
import os
import shlex
import shutil
import subprocess

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

WINDOWS_RUNS = 20
WINDOWS_WARMUP = 3


def wine_targets():
    """The targets whose tests run under this machine's Wine, in the table's
    order, read through cmake/targets.cmake: each name, and whether its
    program is 32-bit, as one that runs in a 32-bit prefix is."""
    table = os.path.join(SOURCE, "cmake", "targets.cmake")
    rows = subprocess.run(["cmake", "-P", table, "runner=wine", "name", "wine_prefixes"],
                          capture_output=True, text=True, check=True).stdout
    return [(name, "win32" in prefixes.split())
            for name, prefixes in (row.split("\t") for row in rows.splitlines())]


def wine_settings():
    """The environment the presets give every suite under Wine."""
    with open(os.path.join(SOURCE, "CMakePresets.json")) as f:
        presets = json.load(f)["testPresets"]
    return next(p for p in presets if p["name"] == "wine")["environment"]


def windows_commands(programs):
    """The Windows tools that are here, for each target of `programs`
    (name, whether 32-bit, file). Debian's `wine` starts `cmd` as 32-bit,
    and a 64-bit program through its 32-bit loader, which hands it on to
    the 64-bit one; the 64-bit tools are both started by the 64-bit loader
    itself, so that neither pays for the hand-off."""
    commands = []
    wine64 = shutil.which("wine64") or "/usr/lib/wine/wine64"
    for name, is_32_bit, program in programs:
        if not os.path.isfile(program):
            continue
        if is_32_bit:
            loader, cmd = "wine", ("cmd /c set (32-bit)", ["wine", "cmd", "/c", "set"])
        elif os.access(wine64, os.X_OK):
            loader, cmd = wine64, ("cmd /c set (64-bit)", [wine64, "cmd", "/c", "set"])
        else:
            continue
        commands.append((f"envdump.exe ({name})", [loader, os.path.abspath(program)]))
        if cmd not in commands:
            commands.append(cmd)
    return commands


def windows_table(commands, environments, work):
    """Each Windows tool started by Wine with exactly the entries, plus what
    Wine itself reads: this process's WINEPREFIX and HOME, where it finds
    its prefix, and the settings the suites run it with (Wine adds its own
    entries, the same for all). One persistent wineserver, whose background
    processes are started before timing, serves every run, so that no tool
    pays for Wine's start-up of its server: the first wineboot makes the
    prefix where Wine takes it to be, whose server is then replaced by one
    that stays."""
    wine_env = [f"{name}={os.environ[name]}" for name in ("WINEPREFIX", "HOME") if name in os.environ]
    wine_env += [f"{name}={value}" for name, value in wine_settings().items()]
    for command in (["wineboot"], ["wineserver", "-k"], ["wineserver", "-w"], ["wineserver", "-p60"],
                    ["wineboot"]):
        subprocess.run(["env", "-i", *wine_env, *command], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=command[0] == "wineboot")
    out_file = os.path.join(work, "windows.out")
    rows = []
    for name, entries in environments:
        size = sum(len(e) + 1 for e in entries)
        at_file = []
        at_terminal = []
        terminal_bytes = []
        for _, command in commands:
            direct = ["env", "-i", *entries, *wine_env, *command]
            through_pty = ["script", "-q", "-e", "-c", shlex.join(direct), "/dev/null"]
            at_file.append(shlex.join(direct))
            at_terminal.append(shlex.join(through_pty))
            shown = subprocess.run(through_pty, stdin=subprocess.DEVNULL, capture_output=True,
                                   check=True)
            terminal_bytes.append(len(shown.stdout))
        walls = []
        for targets, output in ((at_file, out_file), (at_terminal, "null")):
            json_out = os.path.join(work, "windows.json")
            subprocess.run(["hyperfine", "--shell=none", f"--warmup={WINDOWS_WARMUP}",
                            f"--runs={WINDOWS_RUNS}", "--style=none", f"--output={output}",
                            f"--export-json={json_out}", *targets],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            with open(json_out) as f:
                walls.append([r["median"] * 1000 for r in json.load(f)["results"]])
        for i, (tool, _) in enumerate(commands):
            rows.append(f"| {name} ({len(entries)} entries, {size / 1024:.1f} KiB) | {tool} "
                        f"| {walls[0][i]:.1f} | {walls[1][i]:.1f} | {terminal_bytes[i]:,} |")
    print("| environment | tool | to a file, median wall ms | to a terminal, median wall ms "
          "| bytes at the terminal |")
    print("|---|---|---:|---:|---:|")
    print("\n".join(rows))
