"""What an assistive tool reads of the real program through AT-SPI.

Run by with_a11y_session.sh, which gives a private session and accessibility
bus, an X server and scratch folders: a11y_checks.py PROGRAM CHECK, CHECK one of
  chat    the idle and chat layouts have no unnamed control; the focus slider
          reads as its caption; an answer is announced and read back as text
  events  the events the program sends while a search runs, counted
  orca    Orca, with speech off, speaks each new answer and where it is from
  orca_rounds  Orca, with speech off, over several rounds of one message: the
          focus level's caption spoken as the slider moves, the sent message not
          spoken again, the answer and "Try another sentence" each spoken once,
          and the menu speaking of the answer while "Try another sentence" shows
"""
import os
import shutil
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM, CHECK = os.path.abspath(sys.argv[1]), sys.argv[2]
SCRATCH = os.environ["PARLIVO_A11Y_SCRATCH"]
MOST_EVENTS_PER_SECOND = 200
CHECKBOX1 = (16 + 24 + 6, 199 + 113 + 8)  # in the window: its frame's corner and its own


def fail(message):
    """Ends the check with `message`, keeping a screenshot of the screen as it
    was, and Orca's log where it ran."""
    artifacts = os.environ.get("PARLIVO_ARTIFACTS") or os.path.join(os.getcwd(), "artifacts")
    os.makedirs(artifacts, exist_ok=True)
    orca_log = os.path.join(SCRATCH, "orca-debug.txt")
    if os.path.exists(orca_log):
        shutil.copy(orca_log, os.path.join(artifacts, f"a11y-{CHECK}-orca-debug.txt"))
    shot = os.path.join(artifacts, f"a11y-{CHECK}-failed.png")
    subprocess.run(["import", "-window", "root", shot], capture_output=True)
    print(f"FAIL: {message} (screenshot: {shot})", file=sys.stderr)
    program_log = os.path.join(SCRATCH, "program.log")
    if os.path.exists(program_log):
        with open(program_log, errors="replace") as f:
            print(f"the program's output ends: {f.read()[-2000:]!r}", file=sys.stderr)
    sys.exit(1)


def make_home(files):
    """A fixture home (drive C:) holding `files`, a map of relative path to text."""
    home = os.path.join(SCRATCH, "home")
    for path, text in files.items():
        full = os.path.join(home, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="latin-1") as f:
            f.write(text)
    return home


def listing(folder):
    return sorted((root, tuple(sorted(names))) for root, _, names in os.walk(folder))


def pump(seconds, until=None):
    """Lets the listeners run for up to `seconds`; stops early once until() holds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if until is not None and until():
            return True
        if not context.iteration(False):
            time.sleep(0.005)
    return until() if until is not None else True


def stop(process):
    """Ends a process the check started: asked first, killed if it will not go."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Program:
    """The real program, started with a fixture home and ended by its pid."""

    def __init__(self, home):
        self.home = home
        work = os.path.join(SCRATCH, "work")
        os.makedirs(work, exist_ok=True)
        env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.log = open(os.path.join(SCRATCH, "program.log"), "w")
        self.process = subprocess.Popen([PROGRAM], cwd=work, env=env, stdout=self.log, stderr=self.log)
        self.window = self._find_window()
        self.app = self._find_app()

    def _find_window(self):
        for _ in range(200):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Parlivo 1.05$"],
                                   capture_output=True, text=True)
            if found.returncode == 0 and found.stdout.strip():
                return found.stdout.split()[0]
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.end()
        fail("no window titled Parlivo 1.05")

    def _find_app(self):
        for _ in range(100):
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == self.process.pid:
                        return app
                except Exception:
                    pass
            time.sleep(0.1)
        self.end()
        fail("the program is not on the accessibility bus")

    def keys(self, *keys):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True)
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1"], check=True)

    def click_on(self, acc):
        box = acc.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        self.click(box.x + box.width // 2, box.y + box.height // 2)

    def shortcut(self, keys):
        """A shortcut, with its modifier held down a moment: the program hears
        its keys only once an assistive tool has passed them on."""
        modifier, key = keys.split("+")
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True)
        subprocess.run(["xdotool", "keydown", modifier], check=True)
        pump(0.5)
        subprocess.run(["xdotool", "key", key], check=True)
        pump(0.5)
        subprocess.run(["xdotool", "keyup", modifier], check=True)

    def type(self, text):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True)
        subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def end(self):
        stop(self.process)
        self.log.close()


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def shown(app):
    return [acc for acc in walk(app) if acc is not app and showing(acc)]


def find(app, role, name):
    for acc in shown(app):
        if acc.getRole() == role and acc.name == name:
            return acc
    return None


def wait_for(app, role, name, seconds=15):
    found = [None]

    def there():
        found[0] = find(app, role, name)
        return found[0] is not None

    pump(seconds, there)
    return found[0]


def unnamed(app):
    """The controls on show that lack a role or a name. The panes inside a
    scrolling text or list (its view, the holder of a scroll bar) are no controls."""
    bad = []
    for acc in shown(app):
        role = acc.getRole()
        if role == pyatspi.ROLE_FILLER and acc.parent is not None and acc.parent.getRole() != pyatspi.ROLE_APPLICATION:
            continue
        if role in (pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN) or not acc.name.strip():
            parent = acc.parent.name if acc.parent is not None else ""
            bad.append(f"{acc.getRoleName()} {acc.name!r} in {parent!r}")
    return bad


def text_of(acc):
    text = acc.queryText()
    return text.getText(0, text.characterCount)


def check_layout(app, layout, expected):
    bad = unnamed(app)
    if bad:
        fail(f"{layout} layout: controls without a role or a name: {bad}")
    for role, name in expected:
        if find(app, role, name) is None:
            fail(f"{layout} layout: no {role} named {name!r}")
    print(f"{layout} layout: {len(shown(app))} controls on show, all named")


def check_chat():
    home = make_home({
        "attic/readme.txt": "Nothing to see here.\r\n",
        "pets/animals.txt": "Our house is quiet.\r\nThe cat sat on the mat and looked at the rain.\r\n",
    })
    before = listing(home)
    events = []

    def on_event(event):
        try:
            events.append((event.type, event.source.name, event.any_data))
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_event, "object:text-changed", "object:property-change:accessible-name")
    program = Program(home)
    try:
        app = program.app
        if app.name != "parlivo":
            fail(f"the application is called {app.name!r}, not parlivo")
        if not wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Chat"):
            fail("no Chat button on show")
        check_layout(app, "idle", [(pyatspi.ROLE_SLIDER, "Focus level"), (pyatspi.ROLE_PANEL, "Chat settings")])

        slider = find(app, pyatspi.ROLE_SLIDER, "Focus level")
        if slider.description != "Set how focused the conversation is":
            fail(f"the slider's description is {slider.description!r}")
        value = slider.queryValue()
        readings = []
        for level in (3, 4, 2, 1):
            value.currentValue = level
            pump(0.5, lambda: text_of(slider) != (readings[-1] if readings else "on the subject"))
            readings.append(text_of(slider))
        if readings != ["very vague", "unfocused", "vague", "on the subject"]:
            fail(f"the slider read as {readings} at levels 3, 4, 2, 1")
        if value.currentValue != 1:
            fail(f"the slider is at {value.currentValue} after being set back to 1")
        pump(0.5)
        told = [e[2] for e in events if e[0] == "object:text-changed:insert" and e[1] == "Focus level"]
        if told != readings:
            fail(f"the slider told its captions as {told}, not {readings}")

        # Contact certain areas only (its accelerator is Chat's too) shows the
        # area list; Show found keywords shows the keyword in the chat.
        program.click(*CHECKBOX1)
        program.keys("alt+s")
        if not wait_for(app, pyatspi.ROLE_LIST, "Areas"):
            fail("no area list named Areas on show after checking Contact certain areas only")
        check_layout(app, "idle with areas", [(pyatspi.ROLE_LIST, "Areas")])
        # The chat keeps to the area pets: a round that finds nothing new then
        # leaves the answer standing instead of asking for another sentence.
        pets = find(app, pyatspi.ROLE_LIST_ITEM, "pets")
        if pets is None:
            fail("the area list does not list pets")
        program.click_on(pets)
        if not pump(5, lambda: pets.getState().contains(pyatspi.STATE_SELECTED)):
            fail("a click on pets did not select it, as read through AT-SPI")

        program.keys("alt+h")
        help = wait_for(app, pyatspi.ROLE_DIALOG, "Parlivo Help")
        if help is None:
            fail("Help showed no dialog named Parlivo Help")
        check_layout(help, "help window", [(pyatspi.ROLE_TEXT, "Help text"), (pyatspi.ROLE_PUSH_BUTTON, "Exit")])
        if "Turing Test" not in text_of(find(help, pyatspi.ROLE_TEXT, "Help text")):
            fail("the help text is not readable")
        program.keys("alt+x")
        if not pump(5, lambda: find(app, pyatspi.ROLE_DIALOG, "Parlivo Help") is None):
            fail("the help window did not close")

        program.keys("Return")  # Chat
        if not wait_for(app, pyatspi.ROLE_TEXT, "Your Message"):
            fail("the chat layout shows no message line named Your Message")
        check_layout(app, "chat", [(pyatspi.ROLE_PUSH_BUTTON, "End Chat"), (pyatspi.ROLE_PUSH_BUTTON, "Transmit")])

        events.clear()
        program.type("Where are the cats?")
        program.keys("Return")
        said = lambda: [e[2] for e in events if e[0] == "object:text-changed:insert" and e[1] == "Answer"]
        if not pump(40, lambda: any("sat on the mat" in text.lower() for text in said())):
            fail(f"the answer was not announced within 40 s; events: {events[:40]}")
        # Read at once: the chat goes on and may replace the answer.
        answer = find(app, pyatspi.ROLE_STATUS_BAR, "Answer")
        if answer is None:
            fail("no answer named Answer on show after the answer was announced")
        read = text_of(answer)
        print(f"answer read back: {read!r}; announced: {said()}")
        if read != said()[-1] or "sat on the mat" not in read.lower():
            fail(f"the answer reads {read!r}, was announced as {said()}")
        if not pump(2, lambda: any(e[0].startswith("object:property-change:accessible-name") and e[1] == "Answer"
                                   for e in events)):
            fail(f"the answer sent no name change; events: {events}")
        keyword = find(app, pyatspi.ROLE_LABEL, "cat")
        if keyword is None or text_of(keyword) != "cat":
            fail("the found keyword cat is not readable")
        check_layout(app, "chat with an answer", [(pyatspi.ROLE_STATUS_BAR, "Answer"), (pyatspi.ROLE_PANEL, "Answer box")])

        program.click_on(find(app, pyatspi.ROLE_PUSH_BUTTON, "End Chat"))
        if not wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Chat"):
            fail("End Chat did not bring back the idle layout")
        program.keys("Escape")
        try:
            status = program.process.wait(10)
        except subprocess.TimeoutExpired:
            fail("Esc did not close the program")
        if status != 0:
            fail(f"the program ended with status {status}")
    finally:
        program.end()
    if listing(home) != before:
        fail("the fixture home changed")


def check_events():
    # Folders of texts in which the keyword never stands as a whole word, but
    # inside longer ones on every line, so that every text is read, cleaned and
    # laid out: the search goes on round after round until the chat ends.
    filler = "The zebrafish swims about the zebrafishes' tank all day long.\r\n" * 480
    home = make_home({f"d{d:02}/e{e:02}/t{f:02}.txt": filler for d in range(20) for e in range(10) for f in range(10)})
    counts = {}
    total = [0]

    def on_event(event):
        total[0] += 1
        counts[event.type] = counts.get(event.type, 0) + 1

    pyatspi.Registry.registerEventListener(on_event, "object", "window", "focus")
    program = Program(home)
    try:
        app = program.app
        if not wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Chat"):
            fail("no Chat button on show")
        program.keys("Return")
        if not wait_for(app, pyatspi.ROLE_TEXT, "Your Message"):
            fail("the chat layout did not come")
        pump(1)
        if total[0] == 0:
            fail("the listener heard nothing of the change to the chat layout")
        program.type("zebras")
        program.keys("Return")
        pump(2)  # the search is under way
        counts.clear()
        total[0] = 0
        cpu = program.cpu_seconds()
        start = time.monotonic()
        # A round that finds nothing is followed by a pause, so the message is
        # sent again twice a second to keep the rounds coming back to back;
        # its own few events per sending are counted with the rest.
        for _ in range(10):
            program.type("zebras")
            program.keys("Return")
            pump(0.5)
        seconds = time.monotonic() - start
        busy = (program.cpu_seconds() - cpu) / seconds
        rate = total[0] / seconds
        top = sorted(counts.items(), key=lambda kv: -kv[1])[:5]
        print(f"search: processor {busy:.0%} busy, {total[0]} events in {seconds:.1f} s = {rate:.1f}/s; most: {top}")
        if busy < 0.3:
            fail("the program was not searching while the events were counted")
        if rate >= MOST_EVENTS_PER_SECOND:
            fail(f"{rate:.0f} accessibility events a second while searching")
    finally:
        program.end()


class Orca:
    """Orca with speech off, logging what it would speak, ended by its pid."""

    # Orca runs once per user on the machine: another one (another session's
    # check) is waited for, never replaced.
    OTHER_ORCA = "Another screen reader process is already running"

    def __init__(self):
        self.log_path = os.path.join(SCRATCH, "orca-debug.txt")
        deadline = time.monotonic() + 120
        while True:
            self.out = open(os.path.join(SCRATCH, "orca.log"), "w")
            self.process = subprocess.Popen(["orca", "--disable", "speech", "--debug-file", self.log_path],
                                            stdout=self.out, stderr=self.out)
            if self.wait_for(lambda text: "Startup complete" in text, 30):
                return
            self.end()
            with open(os.path.join(SCRATCH, "orca.log"), errors="replace") as f:
                said = f.read()[-2000:]
            if self.OTHER_ORCA not in said or time.monotonic() > deadline:
                fail(f"Orca did not start: {said!r}; its log ends {self.text()[-2000:]!r}")
            time.sleep(5)

    def spoken(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        return [line.split("SPEECH OUTPUT: ", 1)[1] for line in text.splitlines() if "SPEECH OUTPUT: " in line]

    def text(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_for(self, test, seconds):
        return pump(seconds, lambda: test(self.text()))

    def end(self):
        stop(self.process)
        self.out.close()


def check_orca():
    answer = "Le caf\u00e9 est tr\u00e8s bon \u2014 \u201cvraiment\u201d d\u00e9licieux."
    home = make_home({"attic/readme.txt": "Nothing to see here.\r\n"})
    os.makedirs(os.path.join(home, "notes"), exist_ok=True)
    # Two answering lines, so that an answer stays on display from round to round.
    with open(os.path.join(home, "notes", "cafe.txt"), "w", encoding="utf-8") as f:
        f.write(answer + "\n\nUn autre caf\u00e9, tr\u00e8s bon aussi.\n")
    # Today's text is on, as the user's setting.
    os.makedirs(os.path.join(os.environ["XDG_CONFIG_HOME"], "parlivo"), exist_ok=True)
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "parlivo", "parlivo.conf"), "w") as f:
        f.write("[Text]\nToday=true\n")
    orca = Orca()
    program = None
    try:
        program = Program(home)
        app = program.app
        if not wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Chat"):
            fail("no Chat button on show")
        program.keys("Return")
        if not wait_for(app, pyatspi.ROLE_TEXT, "Your Message"):
            fail("the chat layout shows no message line")
        # Typed in ASCII, which xdotool types reliably; the answer is the note's UTF-8 line.
        program.type("bon")
        program.keys("Return")
        if not pump(40, lambda: any(answer in said for said in orca.spoken())):
            heard = [l for l in orca.text().splitlines() if "showing" in l or "otification" in l or "Answer" in l]
            fail(f"Orca did not speak the answer; it spoke: {orca.spoken()[-20:]}; it heard: {heard[-30:]}")
        print(f"Orca spoke the answer: {[s for s in orca.spoken() if answer in s]}")
        # A key reaches the program only once Orca has passed it on, which a busy
        # machine may let time out: the shortcut is pressed again then.
        for _ in range(3):
            program.shortcut("ctrl+i")
            if pump(8, lambda: any("notes\\cafe.txt, line " in said for said in orca.spoken())):
                break
        else:
            fail(f"Orca did not speak where the answer is from; it spoke: {orca.spoken()[-20:]}")
        print(f"Orca spoke where from: {[s for s in orca.spoken() if 'cafe.txt' in s]}")
        # The answer's menu through AT-SPI: the answer's action opens it.
        answer_area = find(app, pyatspi.ROLE_STATUS_BAR, "Answer")
        if answer_area is None:
            fail("no answer area named Answer on show")
        names = []

        def has_menu():
            action = answer_area.queryAction()
            names[:] = [action.getName(i) for i in range(action.nActions)]
            return "ShowMenu" in names

        pump(5, has_menu)
        action = answer_area.queryAction()
        if "ShowMenu" not in names:
            fail(f"the answer area offers no menu through AT-SPI; its actions are {names}")
        action.doAction(names.index("ShowMenu"))
        # The menu takes the keyboard as it opens: its first item is spoken at Down.
        pump(1)
        for _ in range(3):
            program.keys("Down")
            if pump(5, lambda: any("Where is this from?" in said for said in orca.spoken())):
                break
        else:
            fail(f"Orca did not speak the answer's menu opened through AT-SPI; it spoke: {orca.spoken()[-10:]}")
        print(f"the answer's menu through AT-SPI, as Orca spoke it: "
              f"{[said for said in orca.spoken() if 'Where is this from?' in said]}")
        program.keys("Escape")
        program.click_on(find(app, pyatspi.ROLE_PUSH_BUTTON, "End Chat"))
        if not wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Chat"):
            fail("End Chat did not bring back the idle layout")
    finally:
        if program is not None:
            program.end()
        orca.end()


def check_orca_rounds():
    # One answering line: the rounds of one message take turns between its
    # answer and "Try another sentence", as long as the chat runs.
    answer = "The cat sat on the mat and looked at the rain."
    message = "Where are the cats?"
    home = make_home({"attic/readme.txt": "Nothing to see here.\r\n",
                      "pets/animals.txt": "Our house is quiet.\r\n" + answer + "\r\n"})
    before = listing(home)
    orca = Orca()
    program = None
    try:
        program = Program(home)
        app = program.app
        if not wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Chat"):
            fail("no Chat button on show")
        pump(2)
        # The focus slider: Tab from Chat past the two check boxes, then to 2, 3 and back to 1.
        program.keys("Tab", "Tab", "Tab")
        pump(1)
        for key in ("Right", "Right", "Home"):
            program.keys(key)
            pump(2)

        program.keys("alt+c")
        if not wait_for(app, pyatspi.ROLE_TEXT, "Your Message"):
            fail("the chat layout shows no message line")
        pump(1)
        program.type(message)
        pump(2)
        program.keys("Return")
        answer_area = wait_for(app, pyatspi.ROLE_STATUS_BAR, "Answer", 40)
        if answer_area is None or not pump(40, lambda: answer in text_of(answer_area)):
            fail("no answer was shown")
        # While "Try another sentence" follows the answer, Ctrl+I says where the answer is from.
        if not pump(20, lambda: text_of(answer_area) == "Try another sentence"):
            fail("the answer area never showed Try another sentence")
        program.shortcut("ctrl+i")
        # Two more turns of the answer and "Try another sentence".
        pump(22)
        program.click_on(find(app, pyatspi.ROLE_PUSH_BUTTON, "End Chat"))
        if not wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Chat"):
            fail("End Chat did not bring back the idle layout")
        pump(2)
        # The chat so far, after the chat: a text that a screen reader reads whole.
        program.shortcut("ctrl+h")
        so_far = wait_for(app, pyatspi.ROLE_TEXT, "The chat so far")
        if so_far is None:
            fail("Ctrl+H showed no text named The chat so far")
        bad = unnamed(app)
        if bad:
            fail(f"the chat so far: controls without a role or a name: {bad}")
        chat_so_far = text_of(so_far)
        print(f"the chat so far reads: {chat_so_far!r}")
        if not chat_so_far.startswith(f"Person:\n{message}\n\nDrive C:\n{answer}\nFrom c:\\pets\\animals.txt, line 2"):
            fail(f"the chat so far reads {chat_so_far!r}")
        pump(2)
        subprocess.run(["xdotool", "key", "Escape"], check=True)  # to the window that has the keyboard
        if not pump(5, lambda: find(app, pyatspi.ROLE_TEXT, "The chat so far") is None):
            fail("Esc did not close the chat so far")
        pump(2)
    finally:
        if program is not None:
            program.end()
        orca.end()

    # Orca writes its log as it goes, but not always at once: it is read whole
    # once Orca has ended, in the order in which Orca spoke.
    said = orca.spoken()
    log = orca.text()
    faults = []

    def first(test, start=0):
        return next((i for i in range(start, len(said)) if test(said[i])), None)

    enter = first(lambda s: s.startswith("'return"))
    spoken_answer = first(lambda s: answer in s)
    if enter is None or spoken_answer is None:
        fail(f"Orca heard no Enter or spoke no answer: {said[-30:]}")
    slider = [s for s in said[:enter] if s.startswith("'notification")]
    if slider != ["'notification vague.'{'established': False}", "'notification very vague.'{'established': False}",
                  "'notification on the subject.'{'established': False}"]:
        faults.append(f"the slider's levels were spoken as {slider}: {said[:enter]}")
    echoed = [s for s in said[enter:spoken_answer] if message in s or "cats" in s]
    after_return = log[log.index("SPEECH OUTPUT: 'return"):log.index("SPEECH OUTPUT: 'notification " + answer)]
    typed_again = [line for line in after_return.splitlines()
                   if "object:text-changed:insert for [text | Your Message]" in line]
    if echoed or typed_again:
        faults.append(f"after Enter the message reached Orca again: spoken {echoed}, inserted {typed_again[:2]}")
    control = first(lambda s: s.startswith("'left control"), spoken_answer)
    if control is None or first(lambda s: "pets\\animals.txt, line 2" in s, control) is None:
        faults.append(f"Ctrl+I while Try another sentence showed said nothing: {said[spoken_answer:]}")
    answers = [s for s in said if answer in s]
    # Before the first answer the status says it, in its own words.
    retries = [s for s in said if "try another sentence" in s.lower()]
    print(f"Orca spoke, from the slider on: {said[enter - 8:]}")
    if len(answers) != 1 or len(retries) != 1:
        faults.append(f"the rounds were spoken again: the answer {len(answers)}, Try another sentence "
                      f"{len(retries)} times: {said[enter:]}")
    if listing(home) != before:
        faults.append("the fixture home changed")
    if not any("The chat so far" in s for s in said):
        faults.append(f"Orca did not speak the chat so far as it opened: {said[-15:]}")
    if faults:
        fail("; ".join(faults))


{"chat": check_chat, "events": check_events, "orca": check_orca, "orca_rounds": check_orca_rounds}[CHECK]()
print(f"{CHECK}: passed")
