#!/usr/bin/env python3
"""kelvane studio in a real browser: headless Chromium driven through WebDriver.

usage: studio_browser_test.py KELVANE ARTIFACT_DIR

Runs a person's session on the page and checks what it makes against the command line
on the same settings and gestures: a filter dragged on its page and applied, a line drawn
with the mouse, undo, a fade between two frames saved as an animation and read back, and
requests without the token refused. Screenshots of the page after each step stay in
ARTIFACT_DIR. Exits 77 (skipped) when Chromium, its driver or Selenium is missing.
"""
import http.client
import socket
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import urllib.parse
import zlib

SKIP = 77


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
except ImportError:
    skip("python3-selenium is not installed")

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    skip("chromium or chromium-driver is not installed")

KELVANE = os.path.abspath(sys.argv[1])
ARTIFACTS = os.path.abspath(sys.argv[2])
shutil.rmtree(ARTIFACTS, ignore_errors=True)
os.makedirs(ARTIFACTS)
ENV = dict(os.environ, KELVANE_REGISTRY=os.path.join(ARTIFACTS, "registry.db"))
ENV.pop("BROWSER", None)


# ---- PNG files, written and read without any library --------------------------------

def write_png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def read_png(data):
    """(width, height, list of RGBA tuples) of an 8-bit, non-interlaced PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, palette, alpha = 8, b"", None, None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert depth == 8 and interlace == 0, "only 8-bit non-interlaced PNGs are read here"
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    pixels, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = row
        for x in range(width):
            v = row[x * channels:(x + 1) * channels]
            if colour == 0:
                pixels.append((v[0], v[0], v[0], 255))
            elif colour == 2:
                pixels.append((v[0], v[1], v[2], 255))
            elif colour == 3:
                r, g, b = palette[v[0]]
                pixels.append((r, g, b, alpha[v[0]] if alpha and v[0] < len(alpha) else 255))
            elif colour == 4:
                pixels.append((v[0], v[0], v[0], v[1]))
            else:
                pixels.append(tuple(v))
    return width, height, pixels


def read_png_file(path):
    with open(path, "rb") as f:
        return read_png(f.read())


def same_pixels(name, got, want):
    if got[:2] != want[:2]:
        fail(f"{name}: the picture is {got[0]}x{got[1]}, expected {want[0]}x{want[1]}")
    differ = [i for i, (a, b) in enumerate(zip(got[2], want[2])) if a != b]
    if differ:
        i = differ[0]
        fail(f"{name}: {len(differ)} pixels differ; first at {i % got[0]},{i // got[0]}: "
             f"{got[2][i]} instead of {want[2][i]}")


# ---- the server --------------------------------------------------------------------

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def kelvane(*args):
    result = subprocess.run([KELVANE, *args], env=ENV, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"kelvane {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


def request(port, method, path, host=None, headers=None, body=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    all_headers = {"Host": host or f"127.0.0.1:{port}"}
    all_headers.update(headers or {})
    if body is not None:
        all_headers["Content-Type"] = "application/x-www-form-urlencoded"
    connection.request(method, path, body=body, headers=all_headers)
    response = connection.getresponse()
    return response.status, response.read()


server = subprocess.Popen([KELVANE, "studio", "--no-browser"], env=ENV, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
line = server.stdout.readline()
match = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", line)
if not match:
    server.kill()
    print("FAIL: kelvane studio printed no address: " + line + server.stderr.read())
    sys.exit(1)
PORT, TOKEN = int(match.group(1)), match.group(2)
ADDRESS = match.group(0)


def api_png(session, path, **fields):
    query = urllib.parse.urlencode(dict(fields, token=TOKEN, session=session))
    status, data = request(PORT, "GET", f"{path}?{query}")
    if status != 200:
        raise RuntimeError(f"{path}: {status} {data[:200]!r}")
    return read_png(data)


driver = None
step_number = 0


def screenshot(name):
    global step_number
    step_number += 1
    driver.save_screenshot(os.path.join(ARTIFACTS, f"{step_number:02d}-{name}.png"))


def wait_idle(what, timeout=60):
    deadline = time.monotonic() + timeout
    # Twice idle in a row: an answer may start the next request.
    calm = 0
    while time.monotonic() < deadline:
        calm = calm + 1 if driver.execute_script("return window.studio.idle()") else 0
        if calm >= 3:
            return
        time.sleep(0.05)
    raise RuntimeError(f"the page did not settle after {what}")


def studio_state(expression):
    return driver.execute_script("return " + expression)


def click(element_id):
    driver.find_element(By.ID, element_id).click()


def choose(name, kind):
    driver.find_element(By.CSS_SELECTOR, f'.plugin[data-name="{name}"][data-kind="{kind}"]').click()
    wait_idle("choosing " + name)


def last_error():
    return studio_state("window.studio.state.lastError")


def set_field(element_id, text):
    field = driver.find_element(By.ID, element_id)
    field.clear()
    field.send_keys(text)


def offset_in(element, x, y):
    """Selenium's offsets count from the element's centre; x, y count from its corner."""
    rect = element.rect
    return x - rect["width"] / 2, y - rect["height"] / 2


try:
    # ---- requests without the token, or for another host, are refused ------------------
    for name, path, host, headers in [
        ("the page without the token", "/", None, None),
        ("the palette without the token", "/api/plugins", None, None),
        ("a wrong token", "/api/plugins?token=" + "0" * 32, None, None),
        ("a foreign Host", f"/?token={TOKEN}", "example.com", None),
        ("a foreign Host with the port", f"/?token={TOKEN}", f"example.com:{PORT}", None),
        ("the loopback address on another port", f"/?token={TOKEN}", f"127.0.0.1:{PORT + 1}",
         None),
    ]:
        status, _ = request(PORT, "GET", path, host=host, headers=headers)
        if status != 403:
            fail(f"{name}: answered {status}, not 403")
    status, _ = request(PORT, "POST", "/api/session", body="")
    if status != 403:
        fail(f"a new session without the token: answered {status}, not 403")
    status, _ = request(PORT, "GET", f"/?token={TOKEN}", host=f"localhost:{PORT}")
    if status != 200:
        fail(f"the page at localhost with the token: answered {status}")
    # Unknown sessions and out-of-order steps answer with a JSON error; the server stays up.
    status, data = request(PORT, "POST", "/api/tool", headers={"X-Studio-Token": TOKEN},
                           body="session=nosuchsession&kind=up&x=1&y=1")
    if status != 404 or "error" not in json.loads(data):
        fail(f"an unknown session: {status} {data!r}")

    # A page that goes away while an answer is on its way does not end the server.
    headers = {"X-Studio-Token": TOKEN}
    status, data = request(PORT, "POST", "/api/session", headers=headers, body="")
    other = json.loads(data)["session"]
    request(PORT, "POST", "/api/new", headers=headers,
            body=f"session={other}&width=1200&height=1200")
    # Noise, so that the picture's PNG is far larger than what a socket holds.
    plugins = json.loads(request(PORT, "GET", f"/api/plugins?token={TOKEN}")[1])["plugins"]
    noise = next(p["clsid"] for p in plugins if p["progId"] == "TALIX.BMPNoiseCF")
    request(PORT, "POST", "/api/choose", headers=headers,
            body=urllib.parse.urlencode({"session": other, "clsid": noise}))
    request(PORT, "POST", "/api/apply", headers=headers, body=f"session={other}")
    for _ in range(600):
        job = json.loads(request(PORT, "GET", f"/api/job?token={TOKEN}&session={other}")[1])
        if job["job"]["state"] != "running":
            break
        time.sleep(0.05)
    for _ in range(3):
        with socket.create_connection(("127.0.0.1", PORT)) as s:
            s.sendall(f"GET /api/frame.png?token={TOKEN}&session={other} HTTP/1.1\r\n"
                      f"Host: 127.0.0.1:{PORT}\r\n\r\n".encode())
            s.recv(64)
    request(PORT, "POST", "/api/close", headers=headers, body=f"session={other}")
    if server.poll() is not None:
        raise RuntimeError("kelvane studio ended when a page went away mid-answer")

    # ---- the page --------------------------------------------------------------------
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1500,950", "--force-device-scale-factor=1"]:
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    driver.set_script_timeout(30)
    driver.get(ADDRESS)
    wait_idle("loading the page")
    session = studio_state("window.studio.state.session")
    palette = sorted(studio_state("window.studio.state.plugins.map(p => p.clsid)"))
    registered = sorted(p["clsid"] for p in json.loads(kelvane("list", "--json")))
    if palette != registered:
        fail(f"the palette shows {len(palette)} plug-ins, kelvane list {len(registered)}")
    shown = driver.execute_script("return document.querySelectorAll('.plugin').length")
    if shown != len(registered):
        fail(f"the palette has {shown} buttons for {len(registered)} plug-ins")

    source = os.path.join(ARTIFACTS, "generated.png")
    write_png(source, 96, 64, lambda x, y: ((x * 8) % 256, (y * 12) % 256, (x * y) % 256))
    original = read_png_file(source)
    set_field("file-path", source)
    click("open-file")
    wait_idle("opening the picture")
    if studio_state("window.studio.state.doc.width") != 96:
        fail("the picture did not open: " + last_error())
    screenshot("opened")

    # ---- a colour filter: drag its slider, preview, apply, save, compare ----------------
    choose("Brightness/Contrast", "colorfilter")
    page = studio_state("window.studio.state.page")
    tracks = [c for c in page["controls"] if c["class"] == "msctls_trackbar32"]
    if not tracks:
        raise RuntimeError("the Brightness/Contrast page shows no slider")
    left, top, right, bottom = tracks[0]["rect"]
    image = driver.find_element(By.ID, "page-image")
    # The thumb sits in the middle of the track at 0%; drag it to the right.
    start_x, start_y = (left + right) // 2, (top + bottom) // 2
    actions = ActionChains(driver)
    actions.move_to_element_with_offset(image, *offset_in(image, start_x, start_y))
    actions.click_and_hold()
    for dx in (10, 20, 30):
        actions.move_to_element_with_offset(image, *offset_in(image, start_x + dx, start_y))
    actions.release().perform()
    wait_idle("dragging the slider")
    settings = studio_state("window.studio.state.page.settings")
    brightness = settings[0]["value"]
    if brightness == settings[0]["minimum"] + (settings[0]["maximum"] - settings[0]["minimum"]) // 2:
        fail(f"dragging the slider left the brightness at {brightness}")
    click("preview")
    wait_idle("the preview")
    screenshot("brightness-preview")
    click("apply")
    wait_idle("applying")
    saved = os.path.join(ARTIFACTS, "brightness.png")
    set_field("file-path", saved)
    click("save-file")
    wait_idle("saving")
    screenshot("brightness-applied")
    reference = os.path.join(ARTIFACTS, "brightness-reference.png")
    sets = []
    for s in settings:
        if s["type"] == "integer":
            sets += ["--set", f"{s['index']}={s['value']}"]
    kelvane("apply", "Brightness/Contrast", source, reference, *sets)
    if read_png_file(reference)[2] == original[2]:
        fail(f"kelvane apply with {sets} left the picture as it was; the drag changed nothing")
    if not os.path.exists(saved):
        fail("saving brightness.png failed: " + last_error())
    else:
        same_pixels("Brightness/Contrast against kelvane apply", read_png_file(saved),
                    read_png_file(reference))

    # ---- undo restores the picture ---------------------------------------------------
    click("undo")
    wait_idle("undo")
    same_pixels("the picture after undo", api_png(session, "/api/frame.png", frame=0), original)
    screenshot("undone")

    # ---- the line tool with the mouse, against kelvane draw --------------------------
    choose("Line", "tool")
    click("zoom-one")  # picture pixels are page pixels from here on
    picture = driver.find_element(By.ID, "picture")
    actions = ActionChains(driver)
    actions.move_to_element_with_offset(picture, *offset_in(picture, 10, 12))
    actions.click_and_hold()
    for x, y in ((25, 20), (50, 34), (70, 50)):
        actions.move_to_element_with_offset(picture, *offset_in(picture, x, y))
    actions.release().perform()
    wait_idle("drawing the line")
    gesture = studio_state("window.studio.state.gesture")
    if not gesture.startswith("down 10,12") or not re.search(r"up \d+,\d+$", gesture):
        fail("the gesture the tool got: " + gesture)
    screenshot("line")
    line_saved = os.path.join(ARTIFACTS, "line.png")
    set_field("file-path", line_saved)
    click("save-file")
    wait_idle("saving the line")
    line_reference = os.path.join(ARTIFACTS, "line-reference.png")
    kelvane("draw", "Line", source, line_reference, "--gesture", gesture)
    if read_png_file(line_reference)[2] == original[2]:
        fail(f"kelvane draw with the gesture {gesture} drew nothing")
    same_pixels(f"the line ({gesture}) against kelvane draw", read_png_file(line_saved),
                read_png_file(line_reference))

    # ---- a fade between two frames, saved as an animation -----------------------------
    click("frame-add")
    wait_idle("adding a frame")
    choose("Invert Colors", "colorfilter")
    click("apply")
    wait_idle("inverting the second frame")
    start_frame = os.path.join(ARTIFACTS, "fade-start.png")
    end_frame = os.path.join(ARTIFACTS, "fade-end.png")
    for path, frame in ((start_frame, 0), (end_frame, 1)):
        query = urllib.parse.urlencode({"token": TOKEN, "session": session, "frame": frame})
        with open(path, "wb") as f:
            f.write(request(PORT, "GET", f"/api/frame.png?{query}")[1])
    choose("Fade", "transition")
    set_field("transition-from", "0")
    set_field("transition-to", "1")
    set_field("transition-frames", "5")
    scrubber = driver.find_element(By.ID, "scrubber")
    ActionChains(driver).click_and_hold(scrubber).move_by_offset(20, 0).release().perform()
    wait_idle("scrubbing")
    screenshot("fade-scrubbed")
    click("transition-run")
    wait_idle("running the fade")
    frames = studio_state("window.studio.state.doc.frames.length")
    if frames != 5:
        fail(f"the fade made {frames} frames, not 5: {last_error()}")
    animation = os.path.join(ARTIFACTS, "fade.kvd")
    set_field("file-path", animation)
    click("save-file")
    wait_idle("saving the animation")
    screenshot("fade-saved")
    kelvane("transition", "TALIX.TRNFade", start_frame, end_frame,
            os.path.join(ARTIFACTS, "fade-reference-%03d.png"), "--frames", "5")
    # The saved animation, read back, holds the frames kelvane transition makes.
    set_field("file-path", animation)
    click("open-file")
    wait_idle("reading the animation back")
    if studio_state("window.studio.state.doc.frames.length") != 5:
        fail("fade.kvd read back does not hold 5 frames: " + last_error())
    else:
        for i in range(5):
            same_pixels(f"fade frame {i} against kelvane transition",
                        api_png(session, "/api/frame.png", frame=i),
                        read_png_file(os.path.join(ARTIFACTS, f"fade-reference-{i:03d}.png")))
    screenshot("fade-reopened")

    # ---- the server is still up after all of it ---------------------------------------
    status, _ = request(PORT, "GET", f"/api/plugins?token={TOKEN}")
    if status != 200:
        fail(f"the server answers {status} at the end")
except Exception as error:  # a step that could not be taken fails the test with its reason
    fail(f"{type(error).__name__}: {error}")
    if driver:
        screenshot("failure")
finally:
    if driver:
        driver.quit()
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        fail("kelvane studio did not stop on SIGTERM")

print(f"studio browser test: {len(failures)} failure(s); screenshots in {ARTIFACTS}")
sys.exit(1 if failures else 0)
