#!/usr/bin/env python3
"""Takes the README's screenshots from the real client against the demo server.

    tests/e2e/take_screenshots.py BUILD_FOLDER OUTPUT_FOLDER [--windows | --windows-only]

Starts the demo server on a copy of the build's server data, three players in the background (offscreen)
who create characters, step about and talk, and one player on a virtual X screen (Xvfb) whose windows are
photographed with ImageMagick's `import`: the connect dialog, the character creation window and the main
window in play. Every client is the end-to-end harness (the real client driven through its windows).

With --windows, every window, and the main window with each of its side panels, is then photographed on
the same screen into OUTPUT_FOLDER/windows (and at an interface scale of 200 % into windows-200) by the
build's ui_screenshots, each filled with the same
made-up contents on every run: two such sets, taken before and after a change to the windows, compare
pixel by pixel (`compare -metric AE`). --windows-only takes just that set, without a server or players.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1])
out = os.path.abspath(sys.argv[2])
windows_only = sys.argv[3:] == ["--windows-only"]
with_windows = windows_only or sys.argv[3:] == ["--windows"]
game_src = os.path.join(build, "game")
harness_src = os.path.join(build, "tests/e2e/veyra-e2e-client")
server_bin = os.path.join(build, "tools/devserver/veyra-devserver")
scratch = tempfile.mkdtemp(prefix="veyra-shots-")
children = []


def start_server():
    data = os.path.join(scratch, "server")
    shutil.copytree(os.path.join(game_src, "server"), data)
    if os.path.exists(os.path.join(data, "Accounts.txt")):
        os.remove(os.path.join(data, "Accounts.txt"))
    log = open(os.path.join(scratch, "server.log"), "w+")
    p = subprocess.Popen([server_bin, "--port", "0", "--data", data], stderr=log)
    children.append(p)
    for _ in range(200):
        log.seek(0)
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", log.read())
        if m:
            return int(m.group(1))
        time.sleep(0.05)
    raise SystemExit("the demo server did not start")


class Player:
    def __init__(self, name, port, env):
        folder = os.path.join(scratch, name)
        os.makedirs(folder)
        for leaf in os.listdir(game_src):
            if leaf in ("server", "Maps", "Veyra.ini", "Map.dat", "Updater.ini"):
                continue
            src = os.path.join(game_src, leaf)
            (shutil.copytree if os.path.isdir(src) else shutil.copy2)(src, os.path.join(folder, leaf))
        shutil.copy2(harness_src, folder)
        with open(os.path.join(folder, "Veyra.ini"), "wb") as f:
            f.write(b"[INIT]\r\nName=\r\nPassword=\r\nPort= %d\r\nNoMusic= 1\r\nNoSound= 1\r\n" % port)
        with open(os.path.join(folder, "Map.dat"), "wb") as f:
            f.write(b"[INIT]\r\nPath=\\Maps\\\r\nLastMap= 0\r\n")
        home = os.path.join(folder, "home")
        os.makedirs(home)
        full_env = dict(os.environ, HOME=home, SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME=os.path.join(home, ".config"))
        full_env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        full_env.update(env)
        self.p = subprocess.Popen([os.path.join(folder, "veyra-e2e-client")], cwd=folder, env=full_env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, bufsize=1)
        children.append(self.p)
        self.expect_started()

    def expect_started(self):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise SystemExit("a client ended early")
            if line.startswith("@@ started"):
                return

    def do(self, command):
        self.p.stdin.write(command + "\n")
        self.p.stdin.flush()
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise SystemExit("a client ended during: " + command)
            if line.startswith("@@ "):
                answer = line[3:].rstrip("\n")
                if answer.startswith("error"):
                    raise SystemExit(command + " -> " + answer)
                return answer[3:]

    def wait(self, command, expected, seconds=20):
        end = time.time() + seconds
        while time.time() < end:
            if self.do(command) == expected:
                return
            time.sleep(0.05)
        raise SystemExit("waited in vain: " + command)

    def create(self, name, password, race=0, buttons=(), description=""):
        self.wait("visible frmCon", "1")
        self.do("clear frmCon/Nametxt")
        self.do("type frmCon/Nametxt " + name)
        self.do("clear frmCon/Passwordtxt")
        self.do("type frmCon/Passwordtxt " + password)
        self.do("click frmCon/Command3")
        self.wait("visible frmNewChar", "1")
        self.do("row frmNewChar/Chrlist %d" % race)
        for b in buttons:
            self.do("click frmNewChar/" + b)
        if description:
            self.do("type frmNewChar/DescTxt " + description)

    def connect_new(self):
        self.do("click frmNewChar/Command1")
        self.wait("visible FrmMain", "1")
        time.sleep(1.5)
        self.do("click frmMOTD/Command1")
        self.do("activate FrmMain")

    def step(self, key, hold=0.06):
        self.do("press FrmMain " + key)
        time.sleep(hold)
        self.do("release FrmMain " + key)
        time.sleep(0.25)

    def say(self, text):
        self.do("type FrmMain/sndtxt " + text)
        self.do("key FrmMain/sndtxt Return")


def shoot(display, geometry, path):
    x, y, w, h = geometry.split()
    subprocess.run(["import", "-display", display, "-window", "root", "-crop", "%sx%s+%s+%s" % (w, h, x, y),
                    "+repage", path], check=True)
    print("wrote", path)


def shoot_windows(display):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", DISPLAY=display, SDL_AUDIODRIVER="dummy")
    subprocess.run([os.path.join(build, "tests/ui/ui_screenshots"), "--all", os.path.join(out, "windows")],
                   env=env, check=True)
    # The same set at an interface scale of 200 %, as the Options dialog's choice gives it.
    env.update(QT_ENABLE_HIGHDPI_SCALING="0", QT_SCALE_FACTOR="2")
    subprocess.run([os.path.join(build, "tests/ui/ui_screenshots"), "--all", os.path.join(out, "windows-200")],
                   env=env, check=True)


def main():
    os.makedirs(out, exist_ok=True)
    display = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    children.append(xvfb)
    time.sleep(1.0)
    if windows_only:
        shoot_windows(display)
        return
    port = start_server()

    offscreen = {"QT_QPA_PLATFORM": "offscreen"}
    bots = []
    for name, race, buttons, key, line in (("Mira", 1, ("Command5", "Command35"), "PgDown", "Hello, Greenhollow!"),
                                           ("Tovak", 2, ("Command20",), "Ins", ";)"),
                                           ("Oren", 0, ("Command17", "Command27"), "Del", "Anyone up for a duel?")):
        bot = Player(name, port, offscreen)
        bot.create(name, "pw" + name[:3], race, buttons)
        bot.connect_new()
        bot.step(key)
        bots.append((bot, line))

    me = Player("Ann", port, {"QT_QPA_PLATFORM": "xcb", "DISPLAY": display})
    me.wait("visible frmCon", "1")
    # The dialog as a player sees it with the play command's server on the usual port.
    me.do("type frmCon/Nametxt Ann")
    me.do("type frmCon/Passwordtxt secret")
    me.do("clear frmCon/Porttxt")
    me.do("type frmCon/Porttxt 7777")
    time.sleep(0.5)
    shoot(display, me.do("geometry frmCon"), os.path.join(out, "connect.png"))
    me.do("clear frmCon/Porttxt")
    me.do("type frmCon/Porttxt %d" % port)
    me.create("Ann", "secret", 1, ("Command4", "Command43", "Command18"), "A scout from the eastern ridge.")
    time.sleep(1.0)
    shoot(display, me.do("geometry frmNewChar"), os.path.join(out, "newchar.png"))
    me.connect_new()
    me.step("End")
    for bot, line in bots:
        bot.say(line)
        time.sleep(0.3)
    me.say("Hi all, I just arrived.")
    time.sleep(2.0)
    shoot(display, me.do("geometry FrmMain"), os.path.join(out, "game.png"))
    if with_windows:
        shoot_windows(display)


try:
    main()
finally:
    for c in reversed(children):
        if c.poll() is None:
            c.send_signal(signal.SIGTERM)
    for c in children:
        try:
            c.wait(10)
        except subprocess.TimeoutExpired:
            c.kill()
    shutil.rmtree(scratch, ignore_errors=True)
