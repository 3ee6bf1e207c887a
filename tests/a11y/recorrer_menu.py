#!/usr/bin/python3
"""Reads every window the main menu opens through the accessibility bus, as a screen reader
does, and fails on any focusable control that has no accessible name. The dialogs those
windows open from inside (the import preview, the detail of a saved period, the print
previews, a search, the questions before saving) are opened through the bus too and read the
same way. One search is also used all the way through the bus: opened with F2 from the
company's locality field, typed into and chosen from as assistive technology does.

Run by a11y_menu.sh inside its own session bus, with the program already started."""
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

# Bounds for what the walk waits on: only reached when something never comes, so generous enough
# for a machine busy with other work.
WAIT_S = 60.0
# Each call into the program is answered once its event loop gets to it.
CALL_TIMEOUT_MS = 20000
# A press answered only when the box it opened is closed (a nested event loop) holds the walk;
# inside windows some still do, and the walk stops waiting for their answer after this.
PRESS_TIMEOUT_MS = 3000
# A menu item answers its press at once; one that has not after this keeps its answer until its
# box is closed, as assistive technology would wait for it.
MENU_PRESS_TIMEOUT_MS = 15000
# Roles whose name is their content (a cell, an item) rather than a label to be read.
CONTENT_ROLES = {
    pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_COLUMN_HEADER,
    pyatspi.ROLE_TABLE_ROW_HEADER, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_TREE_ITEM,
}
# Answers for questions, most careful first: nothing is ever confirmed that changes data.
SAFE_BUTTONS = ["Cancelar", "Cancel", "No", "Salir", "Cerrar", "Close", "OK", "Aceptar", "Si", "&OK"]
# Restoring replaces the database with the backup and ends the program: it opens no window.
SKIPPED_ITEMS = {"Recuperar Backup"}


def log(*args):
    print(*args, flush=True)


def wait_for(condition, what, timeout=WAIT_S):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pyatspi.Registry.pumpQueuedEvents() if hasattr(pyatspi.Registry, "pumpQueuedEvents") else None
        try:
            value = condition()
        except GLib.GError:
            value = None
        if value:
            return value
        time.sleep(0.1)
    raise TimeoutError("no llego: " + what)


def fresh(node):
    try:
        node.clearCache()
    except (GLib.GError, AttributeError):
        pass
    return node


def find_app():
    desktop = fresh(pyatspi.Registry.getDesktop(0))
    for app in desktop:
        if app is None:
            continue
        fresh(app)
        try:
            if app.name and "norvalia" in app.name.lower() and app.childCount > 0:
                return app
        except GLib.GError:
            continue  # an application that is ending
    return None


def children(node):
    fresh(node)
    try:
        return [c for c in node if c is not None]
    except GLib.GError:
        return []


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    try:
        role = node.getRole()
    except GLib.GError:
        return
    if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_MENU_BAR):
        return  # their cells and items are read as content
    for c in children(node):
        yield from walk(c, depth + 1)


def describe(node):
    path = []
    n = node
    while n is not None and len(path) < 8:
        try:
            path.append("%s:%r" % (n.getRoleName(), n.name))
            n = n.parent
        except GLib.GError:
            break
    return " <- ".join(path)


def nameless_controls(app):
    bad = []
    for node in walk(app):
        try:
            states = node.getState()
            if not states.contains(pyatspi.STATE_FOCUSABLE) or not states.contains(pyatspi.STATE_VISIBLE):
                continue
            if node.getRole() in CONTENT_ROLES:
                continue
            if not (node.name or "").strip():
                bad.append("sin nombre: " + describe(node))
        except GLib.GError:
            continue
    return bad


WINDOW_ROLES = (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_WINDOW,
                pyatspi.ROLE_INTERNAL_FRAME, pyatspi.ROLE_FILE_CHOOSER)


def windows(app):
    """Top-level windows and the windows inside the main frame's work area: read from the top
    of the tree only, so that polling stays cheap."""
    out = []
    for top in children(app):
        try:
            if top.getRole() not in WINDOW_ROLES:
                continue
            out.append(top)
            for c in children(top):
                if c.getRole() in (pyatspi.ROLE_LAYERED_PANE, pyatspi.ROLE_DESKTOP_FRAME):
                    out += [w for w in children(c) if w.getRole() in WINDOW_ROLES]
        except GLib.GError:
            continue
    return out


def actions(node):
    try:
        a = node.queryAction()
    except NotImplementedError:
        return None, []
    return a, [a.getName(i) for i in range(a.nActions)]


def do(node, names, timeout_ms=PRESS_TIMEOUT_MS):
    """Runs the first of `names` the node offers; the error of a call not answered within
    `timeout_ms`, or None. A call that opens a box with a nested event loop only returns when
    the box is answered: the time-out lets the walk go on and answer it."""
    a, have = actions(node)
    for want in names:
        for i, n in enumerate(have):
            if n.lower() == want.lower():
                Atspi.set_timeout(timeout_ms, 0)
                try:
                    a.doAction(i)
                except GLib.GError as e:
                    return e
                finally:
                    Atspi.set_timeout(CALL_TIMEOUT_MS, 0)
                return None
    return False


PRESS_NAMES = ["Press", "press", "Trigger", "click", "Toggle"]


def press(node):
    return do(node, PRESS_NAMES) is not False


def buttons_of(node):
    return [n for n in walk(node) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]


def questions(app):
    return [c for c in children(app) if c.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER)]


def read_box(box, failures, seen, where=None):
    """Reads one open box or dialog: every focusable control must have a name."""
    title = box.name
    seen.append("cuadro " + repr(title))
    bad = nameless_controls(box)
    if bad:
        failures.append(("cuadro %r" % title + (" (%s)" % where if where else ""), bad))


def gone(app, box, what):
    wait_for(lambda: box not in questions(app) or not box.getState().contains(pyatspi.STATE_VISIBLE),
             "cierre de " + what)


def answer(app, box, failures, seen):
    """Reads one box and answers it with its most careful button."""
    title = box.name
    read_box(box, failures, seen)
    by_name = {(b.name or "").replace("&", ""): b for b in buttons_of(box)}
    for name in SAFE_BUTTONS:
        if name.replace("&", "") in by_name:
            press(by_name[name.replace("&", "")])
            break
    else:
        raise RuntimeError("cuadro sin boton para cerrarlo: %r %s" % (title, list(by_name)))
    gone(app, box, "el cuadro %r" % title)


def answer_questions(app, failures, seen):
    """Reads and answers every message box and dialog open, until none is left."""
    for _ in range(20):
        open_ = questions(app)
        if not open_:
            return
        answer(app, open_[-1], failures, seen)


def answerable(app):
    """The open boxes one of SAFE_BUTTONS closes; a window that ends by itself (the exit's
    backup) is left to do so."""
    safe = {name.replace("&", "") for name in SAFE_BUTTONS}
    return [q for q in questions(app) if {(b.name or "").replace("&", "") for b in buttons_of(q)} & safe]


def close_window(app, win):
    """Closes an opened window as a user of assistive technology does."""
    for node in walk(win):
        if do(node, ["Cerrar"]) is not False:
            return True
    for b in buttons_of(win):
        if (b.name or "").replace("&", "") == "Salir":
            press(b)
            return True
    return False


def menu_items(app):
    bars = [n for n in walk_all(app) if n.getRole() == pyatspi.ROLE_MENU_BAR]
    if not bars:
        raise RuntimeError("no hay barra de menu")
    out = []
    for top in children(bars[0]):
        for item in entries(top):
            try:
                # A closed menu shows no item as visible; hidden and disabled ones are not enabled.
                if not item.getState().contains(pyatspi.STATE_ENABLED):
                    continue
            except GLib.GError:
                continue
            out.append((top.name, item.name))
    return out


def entries(top):
    """The items of a top-level menu (inside its popup menu)."""
    out = []
    for c in children(top):
        if c.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU):
            out += [i for i in children(c) if i.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM)]
        elif c.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM):
            out.append(c)
    return out


def walk_all(node, depth=0):
    yield node
    if depth > 6:
        return
    for c in children(node):
        yield from walk_all(c, depth + 1)


def item_node(app, menu, item):
    bar = [n for n in walk_all(app) if n.getRole() == pyatspi.ROLE_MENU_BAR][0]
    for top in children(bar):
        if top.name == menu:
            for it in entries(top):
                if it.name == item:
                    return it
    raise RuntimeError("no esta el item %s - %s" % (menu, item))


def window_keys(app):
    keys = set()
    for w in windows(app):
        try:
            keys.add((w.getRoleName(), w.name))
        except GLib.GError:
            pass
    return keys


def dump(node, depth=0, most=7):
    try:
        states = node.getState()
        flags = [pyatspi.stateToString(s) for s in states.getStates()]
        log("  " * depth + "%s %r %s %s" % (node.getRoleName(), node.name, node.childCount, " ".join(flags)))
    except GLib.GError:
        return
    if depth < most:
        for c in children(node):
            dump(c, depth + 1, most)


# The keysym of F2 (X11 keysymdef.h).
XK_F2 = 0xFFBF
# The seed's locality whose name holds "rosa" and comes first by name (SANTA ROSA also does).
ROSARIO = "ROS"


def text_of(node):
    t = fresh(node).queryText()
    return t.getText(0, t.characterCount)


def control(win, role, name):
    for n in walk(win):
        try:
            if n.getRole() == role and n.name == name:
                return n
        except GLib.GError:
            continue
    raise RuntimeError("no esta el control %r en %r" % (name, win.name))


def search_locality_from_the_keyboard(app, failures, seen):
    """The company window's locality field opened with F2, the search answered the way
    assistive technology types and presses; the window closes without saving, after its
    question about the unsaved change."""
    before = window_keys(app)
    press(item_node(app, "General", "Datos Cooperativa / Empresa"))
    wait_for(lambda: (window_keys(app) - before) or questions(app), "ventana de la empresa")
    answer_questions(app, failures, seen)
    win = [w for w in windows(app) if w.name == "Datos Cooperativa / Empresa"][0]
    campo = control(win, pyatspi.ROLE_TEXT, "Localidad")
    desc = campo.description or ""
    if "F2" not in desc:
        failures.append(("localidad de la empresa", ["no dice como buscar: %r" % desc]))
    antes = text_of(campo)
    keyboard_on(app, campo, "la localidad")
    generated = None
    try:
        found, generated = key_until(app, campo, XK_F2,
                                     lambda: [q for q in questions(app) if q.name == "Busqueda en localidades"],
                                     "la busqueda de localidades por F2")
        box = found[0]
    except TimeoutError as e:
        raise TimeoutError("%s (tecla generada: %r; %s)" % (e, generated, x_keyboard())) from e
    seen.append("cuadro " + repr(box.name))
    bad = nameless_controls(box)
    if bad:
        failures.append(("cuadro %r" % box.name, bad))
    buscar = control(box, pyatspi.ROLE_TEXT, "Buscar")
    buscar.queryEditableText().setTextContents("rosa")
    press(control(box, pyatspi.ROLE_PUSH_BUTTON, "Seleccionar"))
    wait_for(lambda: box not in questions(app) or not box.getState().contains(pyatspi.STATE_VISIBLE),
             "cierre de la busqueda")
    try:
        wait_for(lambda: text_of(campo) == ROSARIO, "ROSARIO en la localidad")
    except TimeoutError:
        failures.append(("localidad de la empresa",
                         ["la busqueda de 'rosa' dejo %r (antes %r), no %r" % (text_of(campo), antes, ROSARIO)]))
    log("empresa - localidad por F2: %r" % text_of_safe(campo))
    key = (win.getRoleName(), win.name)
    if not close_window(app, win):
        raise RuntimeError("la ventana de la empresa no se cierra por el bus")
    # The locality chosen is a change not saved: closing asks first, and "Si" closes without it.
    pregunta = wait_for(lambda: [q for q in questions(app) if q.name == "Cambios sin grabar"],
                        "la pregunta por los cambios sin grabar")[0]
    read_box(pregunta, failures, seen)
    si = [b for b in buttons_of(pregunta) if (b.name or "").replace("&", "") == "Si"]
    if not si:
        raise RuntimeError("la pregunta por los cambios sin grabar no tiene 'Si'")
    press(si[0])
    gone(app, pregunta, "la pregunta por los cambios sin grabar")
    answer_questions(app, failures, seen)
    wait_for(lambda: key not in window_keys(app), "cierre de la ventana de la empresa")


def active_frame(app):
    return [w for w in children(app) if w.getRole() == pyatspi.ROLE_FRAME and
            fresh(w).getState().contains(pyatspi.STATE_ACTIVE)]


def keyboard_on(app, node, what):
    """Gives `node` the keyboard, and waits until the program's window is the active one and
    the node has the focus in it."""
    node.queryComponent().grabFocus()
    wait_for(lambda: active_frame(app) and fresh(node).getState().contains(pyatspi.STATE_FOCUSED),
             "el teclado en " + what)


def x_keyboard():
    """Where the display sends keys, for a failure's report: the window with the input focus,
    and whether some client holds the keyboard grabbed."""
    try:
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        display = ctypes.c_void_p(x11.XOpenDisplay(None))
        if not display:
            return "sin display"
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        x11.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        root = x11.XDefaultRootWindow(display)
        grab = x11.XGrabKeyboard(display, ctypes.c_ulong(root), 0, 1, 1, 0)
        if grab == 0:
            x11.XUngrabKeyboard(display, 0)
        # Modifiers or buttons held down change what a key means.
        w, pos, mask = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_uint()
        x11.XQueryPointer(display, ctypes.c_ulong(root), ctypes.byref(w), ctypes.byref(w), ctypes.byref(pos),
                          ctypes.byref(pos), ctypes.byref(pos), ctypes.byref(pos), ctypes.byref(mask))
        x11.XCloseDisplay(display)
        name = subprocess.run(["xprop", "-id", str(focus.value), "WM_NAME"], capture_output=True, text=True,
                              timeout=10).stdout.strip()
        return "foco de X en 0x%x (%s); teclado %s; modificadores y botones 0x%x" % (
            focus.value, name, "libre" if grab == 0 else "tomado por otro (%d)" % grab, mask.value)
    except (OSError, subprocess.SubprocessError) as e:
        return "no se pudo ver el teclado: %s" % e


# A key synthesized through the display is now and then lost on a loaded machine before the
# program sees it (the program had the focus and its window was active: see x_keyboard() in a
# failure's report). Only a key that produced nothing after this long is generated again, once;
# the log says so, so a program that really ignores the key still fails.
KEY_RETRY_S = 20


def key_until(app, node, keysym, opened, what):
    """Generates `keysym` with the keyboard on `node` and waits for `opened()`; one more key
    when the first one brought nothing in KEY_RETRY_S. Returns what `opened` gave and the
    generated keys' results."""
    generated = [Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)]
    try:
        return wait_for(opened, what, KEY_RETRY_S), generated
    except TimeoutError:
        log("   tecla sin efecto en %d s (%s): se genera otra vez; %s" % (KEY_RETRY_S, what, x_keyboard()))
    keyboard_on(app, node, what)
    generated.append(Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM))
    return wait_for(opened, what), generated


def top_windows(app):
    """The program's top-level windows with their states, for a failure's report."""
    out = []
    for w in children(app):
        try:
            states = [pyatspi.stateToString(st) for st in fresh(w).getState().getStates()]
            out.append("%s %r [%s]" % (w.getRoleName(), w.name, " ".join(states)))
        except GLib.GError:
            continue
    return "; ".join(out)


def text_of_safe(node):
    try:
        return text_of(node)
    except (GLib.GError, NotImplementedError):
        return None


# Windows opened from inside windows: reached by the window's own buttons through their actions,
# or by the keys a person uses where there is no button; read while open, and left without
# changing data. Qt's own file dialogs are gone through, not read.

# The period tests/a11y/datos_a11y.sql saves (not sent).
SAVED_PERIOD = "0126"
# The payroll file a11y_menu.sh leaves in the folder the import starts in.
PAYROLL_FILE = "sueldos_a11y.csv"
XK_RETURN = 0xFF0D


def showing(box):
    try:
        return fresh(box).getState().contains(pyatspi.STATE_VISIBLE)
    except GLib.GError:
        return False


def new_question(app, before, what, timeout=WAIT_S):
    """The box or dialog that has opened since `before` (the ones open then)."""
    return wait_for(lambda: [q for q in questions(app) if q not in before and showing(q)], what, timeout)[-1]


def enabled(node):
    return fresh(node).getState().contains(pyatspi.STATE_ENABLED)


def through_file_dialog(app, box, name=None):
    """Types `name` into the file name (or keeps the suggested one) and presses the dialog's
    default button, Abrir or Guardar."""
    if name is not None:
        fields = [c for c in children(box) if c.getRole() == pyatspi.ROLE_TEXT]
        if not fields:
            raise RuntimeError("el cuadro de archivos %r no tiene campo de nombre" % box.name)
        fields[0].queryEditableText().setTextContents(name)
    ok = [b for b in buttons_of(box) if b.getState().contains(pyatspi.STATE_IS_DEFAULT)]
    if not ok:
        raise RuntimeError("el cuadro de archivos %r no tiene boton por omision" % box.name)
    wait_for(lambda: enabled(ok[0]), "%r habilitado en %r" % (ok[0].name, box.name))
    press(ok[0])
    gone(app, box, "el cuadro de archivos %r" % box.name)


def close_box(app, box, button):
    press(control(box, pyatspi.ROLE_PUSH_BUTTON, button))
    gone(app, box, "%r con %r" % (box.name, button))


def expect_question(app, before, what, failures, seen, title=None, says=None):
    """Reads and answers the box `what` should open, known by its title or by a text it shows;
    another box, or none, is a failure: the walk would not be reading what it claims to."""
    try:
        box = new_question(app, before, what)
    except TimeoutError:
        failures.append((what, ["no se abrio ningun cuadro"]))
        return
    texts = [n.name or "" for n in walk(box) if n.getRole() == pyatspi.ROLE_LABEL]
    if (title is not None and box.name != title) or (says is not None and not any(says in t for t in texts)):
        failures.append((what, ["se abrio %r %s en lugar de %r" % (box.name, texts, title or says)]))
    answer(app, box, failures, seen)


def worksheet(app, win, failures, seen):
    """A payroll file read into the worksheet shows what it would change (answered Cancelar:
    nothing is applied); saving over the saved period asks first (answered No)."""
    control(win, pyatspi.ROLE_TEXT, "Periodo").queryEditableText().setTextContents(SAVED_PERIOD)
    importar = control(win, pyatspi.ROLE_PUSH_BUTTON, "Importar sueldos...")
    wait_for(lambda: enabled(importar), "Importar sueldos habilitado con el periodo")
    press(importar)
    through_file_dialog(app, new_question(app, [], "el cuadro del archivo de sueldos"), PAYROLL_FILE)
    vista = new_question(app, [], "la vista previa de la importacion")
    read_box(vista, failures, seen, "Liquidacion - Importar sueldos")
    close_box(app, vista, "Cancelar")

    press(control(win, pyatspi.ROLE_PUSH_BUTTON, "Grabar liquidacion"))
    expect_question(app, [], "Grabar sobre un periodo grabado", failures, seen, title="Liquidacion existente")


def period_detail(app, win, failures, seen):
    """Enter on the saved period opens its detail, as the keyboard's user opens it; the detail's
    spreadsheet is saved under its suggested name and the message that tells where is read."""
    table = [n for n in walk_all(win) if n.getRole() == pyatspi.ROLE_TABLE][0]
    if "Enter" not in (table.description or ""):
        failures.append(("ventana %r" % win.name, ["la lista no dice como abrir un periodo: %r" % table.description]))
    cells = [c for c in children(table) if c.getRole() == pyatspi.ROLE_TABLE_CELL and c.name == SAVED_PERIOD]
    if not cells:
        raise RuntimeError("el periodo %s no esta en %r" % (SAVED_PERIOD, win.name))
    do(cells[0], ["SetFocus"])
    wait_for(lambda: fresh(cells[0]).getState().contains(pyatspi.STATE_FOCUSED), "el periodo como fila actual")
    # The key goes where the keyboard is: the list itself, in the program's active window (a box
    # closed just before hands the focus back only when the window manager gets to it).
    keyboard_on(app, table, "la lista de periodos")
    started = time.monotonic()
    generated = None
    try:
        found, generated = key_until(app, table, XK_RETURN,
                                     lambda: [q for q in questions(app) if showing(q)], "el detalle del periodo")
        detalle = found[-1]
    except TimeoutError:
        failures.append(("ventana %r" % win.name, [
            "Enter en un periodo no abre su detalle", "tecla generada: %r" % generated, x_keyboard(),
            "activas: %r; foco en la lista: %r" % ([w.name for w in active_frame(app)],
                                                  fresh(table).getState().contains(pyatspi.STATE_FOCUSED)),
            "ventanas: " + top_windows(app)]))
        return
    log("   Enter: el detalle del periodo en %.1f s" % (time.monotonic() - started))
    read_box(detalle, failures, seen, "detalle de " + SAVED_PERIOD)
    press(control(detalle, pyatspi.ROLE_PUSH_BUTTON, "Exportar planilla..."))
    through_file_dialog(app, new_question(app, [detalle], "el cuadro para guardar la planilla"))
    expect_question(app, [detalle], "la planilla grabada", failures, seen,
                    says="La planilla del periodo %s se grabo" % SAVED_PERIOD)
    close_box(app, detalle, "Salir")


def print_preview(button):
    """The print preview the window's `button` opens, closed by its "Cerrar" action."""
    def routine(app, win, failures, seen):
        press(control(win, pyatspi.ROLE_PUSH_BUTTON, button))
        vista = new_question(app, [], "la vista previa de %r" % win.name)
        read_box(vista, failures, seen, "%s - %s" % (win.name, button))
        if not close_window(app, vista):
            raise RuntimeError("la vista previa %r no se cierra por el bus" % vista.name)
        gone(app, vista, "la vista previa %r" % vista.name)
    return routine


def employees(app, win, failures, seen):
    """The employee search, its first row chosen; then the printed record of the employee
    on screen."""
    press(control(win, pyatspi.ROLE_PUSH_BUTTON, "Buscar Legajo"))
    busqueda = new_question(app, [], "la busqueda de legajos")
    read_box(busqueda, failures, seen, "Legajos - Buscar Legajo")
    close_box(app, busqueda, "Seleccionar")
    answer_questions(app, failures, seen)
    print_preview("Imprimir Legajo")(app, win, failures, seen)


# What each window of the menu opens from inside, by the window's name.
INNER = {
    "Liquidacion": worksheet,
    "Liquidaciones enviadas a NORVALIA": period_detail,
    "Resumen de aportes": print_preview("Imprimir"),
    "Legajos": employees,
}


def main():
    Atspi.set_timeout(CALL_TIMEOUT_MS, 0)
    app = wait_for(find_app, "el programa en el bus")
    log("programa:", app.name)
    if os.environ.get("NORVALIA_A11Y_DUMP"):
        wait_for(lambda: [n for n in walk_all(app) if n.getRole() == pyatspi.ROLE_MENU_BAR], "la barra de menu")
        dump(app)
        return 0
    failures, seen = [], []
    try:
        walk_program(app, failures, seen)
    except (TimeoutError, RuntimeError) as e:
        # What was found before the walk got stuck is told too: it may be why.
        failures.append(("recorrido interrumpido", [str(e)]))
    log("leido:", len(seen), "ventanas y cuadros")
    if failures:
        for where, bad in failures:
            log("FALLA", where)
            for b in bad:
                log("  ", b)
        return 1
    log("OK: todo control enfocable tiene nombre")
    return 0


def walk_program(app, failures, seen):
    wait_for(lambda: [n for n in walk_all(app) if n.getRole() == pyatspi.ROLE_MENU_BAR], "la barra de menu")
    # The start-up messages (company data missing, version) come first.
    wait_for(lambda: questions(app) or True, "arranque")
    answer_questions(app, failures, seen)
    bad = nameless_controls(app)
    if bad:
        failures.append(("ventana principal", bad))

    items = menu_items(app)
    log("items:", items)
    if len(items) < 5:
        raise RuntimeError("muy pocos items de menu: %r" % items)
    for menu, item in items:
        if item in SKIPPED_ITEMS:
            log("omitido:", menu, "-", item)
            continue
        started = time.monotonic()
        before = window_keys(app)
        # The press is answered as soon as the item has opened its window or box, not when that
        # closes: assistive technology waits for the answer before it goes on.
        unanswered = do(item_node(app, menu, item), PRESS_NAMES, MENU_PRESS_TIMEOUT_MS)
        answered = time.monotonic() - started
        if unanswered is False:
            raise RuntimeError("el item %s - %s no se puede pulsar" % (menu, item))
        if isinstance(unanswered, GLib.GError):
            failures.append(("%s - %s" % (menu, item), ["la pulsacion no tuvo respuesta en %.0f s: %s"
                                                        % (MENU_PRESS_TIMEOUT_MS / 1000, unanswered)]))
        try:
            opened = wait_for(lambda: (window_keys(app) - before) or questions(app), "ventana de " + item)
        except TimeoutError:
            opened = None
        answer_questions(app, failures, seen)
        new = [w for w in windows(app) if (w.getRoleName(), w.name) in (window_keys(app) - before)]
        log("%s - %s: %s (%.1f s; respuesta a la pulsacion en %.2f s)"
            % (menu, item, [(w.getRoleName(), w.name) for w in new] or opened, time.monotonic() - started,
               answered))
        for w in new:
            seen.append("ventana " + repr(w.name))
            bad = nameless_controls(w)
            if bad:
                failures.append(("ventana %r (%s - %s)" % (w.name, menu, item), bad))
            if w.name in INNER:
                started = time.monotonic()
                INNER[w.name](app, w, failures, seen)
                log("   lo que abre %r (%.1f s)" % (w.name, time.monotonic() - started))
        for w in reversed(new):
            key = (w.getRoleName(), w.name)
            if not close_window(app, w):
                failures.append(("ventana %r" % w.name, ["no se puede cerrar por el bus"]))
                continue
            answer_questions(app, failures, seen)
            wait_for(lambda: key not in window_keys(app), "cierre de %r" % (key,))

    search_locality_from_the_keyboard(app, failures, seen)

    # "Salir" ends the program as a user would; what it asks is read and answered too.
    bar = [n for n in walk_all(app) if n.getRole() == pyatspi.ROLE_MENU_BAR][0]
    salir = [c for c in children(bar) if c.name == "Salir"]
    if not salir:
        failures.append(("menu", ["no hay Salir"]))
    else:
        press(salir[0])
        for _ in range(5):
            wait_for(lambda: find_app() is None or answerable(app), "fin del programa")
            try:
                for box in answerable(app):
                    answer(app, box, failures, seen)
            except GLib.GError:
                pass  # the program may end while its last box is being read
            if find_app() is None:
                return
        wait_for(lambda: find_app() is None, "fin del programa")


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (TimeoutError, RuntimeError) as e:
        log("ERROR:", e)
        sys.exit(1)
