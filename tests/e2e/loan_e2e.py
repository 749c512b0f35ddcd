#!/usr/bin/python3
"""A loan from start to end through the interface, as a person with a screen reader does it,
on the installed-layout QuilloPRJ (run by run-with-atspi.sh --mail): the first-run wizard with a
mail account on the local SMTP server, a user registered and signed in, a person and a thing
registered, the thing lent to the person due today with the reminder a minute ahead, the
reminder mail at the server; the late loan's timeline, where a reminder goes out now with an
edited text, and the borrower's reply to it read from the inbox (a real Dovecot) onto the
dashboard and into the timeline; the loan returned and in the history, whose window tells the reminder it had
and reopens it. On the way it reads every
screen reached after sign-in (things, people, loans, dashboard, messages and each screen of the
control panel, page by page): an interactive control without a name fails the test.
With QUILLO_SCREENSHOTS=DIR it saves screenshots of the main screens with their data there."""
import csv
import datetime
import email
import email.policy
import glob
import io
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from a11y import (checked, choose, click, fill, find, key, nodes, press,  # noqa: E402
                  program, screenshot, search, step, text_of, type_text, unnamed, wait_for)

SPOOL = os.environ["QUILLO_SMTP_SPOOL"]
USER, PASSWORD = "jo", "Senha-forte-42"
ALIAS, NAME, ADDRESS = "Ana", "Ana Souza", "ana@teste.local"
KIND, THING = "Livro", "Duna"
LATE_THING = "Iracema"
REPLY = "Devolvo o Iracema no sábado, desculpe a demora."
MAIN = "Tervia System BR - Quillo Algo"
DASHBOARD = "Tervia System BR - Apresentação do aplicativo"
unnamed_found = []


def check_names(root, where, least=10):
    for bad in unnamed(root, where, least):
        if bad not in unnamed_found:
            unnamed_found.append(bad)


def visit_tabs(root, where, seen=None):
    """Opens every page of the tab bars under root, the pages inside a page as well, and reads
    the names of the controls on each."""
    seen = set() if seen is None else seen
    for tab in [name for _, role, name, _ in nodes(root) if role == "page tab"]:
        if tab in seen:
            continue
        seen.add(tab)
        click(root, "page tab", tab)
        time.sleep(0.5)
        check_names(root, f"{where}, {tab}", least=3)
        visit_tabs(root, where, seen)


def work_area(app):
    """Where the screens dock, in the main window."""
    return find(app, "frame", MAIN).getChildAtIndex(0)


def to_front(app, button, title):
    """Brings a screen of the main session to the front with its button on the session bar,
    which hides the others (a second press would hide it); returns the screen."""
    click(find(app, "frame", "Controle de Janelas"), "page tab", "Principal")
    bar = find(app, "tool bar", "ButtonBar")
    for _ in range(2):
        click(bar, "push button", button)
        time.sleep(0.7)
        label = search(work_area(app), "label", title)
        if label is not None:
            return label.parent.parent
    return find(work_area(app), "label", title, timeout=5).parent.parent


def open_screen(app, button, title):
    """Opens a lending screen with its button on the dashboard; returns the screen."""
    dashboard = to_front(app, "Apresentação", DASHBOARD)
    click(dashboard, "push button", button)
    return find(work_area(app), "label", f"Tervia System BR - {title}", timeout=30).parent.parent


def first_run_wizard(app):
    step("the first-run wizard: terms, the user and the mail account on the local server")
    wizard = find(app, "filler", "Bem vindo à Tervia System BR", timeout=60)
    click(wizard, "push button", "Avançar")
    click(wizard, "check box", "Aceito")
    click(wizard, "push button", "Avançar")
    find(wizard, "label", "Captando informações")
    fill(wizard, "text", "Nome", "Jo Silva")
    fill(wizard, "text", "email", "jo@teste.local")
    fill(wizard, "text", "empresa", "CASA")
    fill(wizard, "text", "UserName", USER)
    # A list is named by its choice; GMail's account speaks TLS from the first byte, as the test
    # server does.
    choose(wizard, "Por favor escolha seu email de envio antes de validar o email", "GMail")
    wait_for("choosing GMail did not fill its host",
             lambda: text_of(find(wizard, "text", "Host")) != "", root=wizard)
    fill(wizard, "text", "Host", "127.0.0.1")
    fill(wizard, "text", "SMTPUserName", os.environ["QUILLO_SMTP_USER"])
    fill(wizard, "text", "Porta", os.environ["QUILLO_SMTP_PORT"])
    fill(wizard, "password text", "Senha", os.environ["QUILLO_SMTP_PASSWORD"])
    wait_for("the account is not marked \"Personalizado\"",
             lambda: checked(find(wizard, "check box", "Personalizado")), root=wizard)
    click(wizard, "push button", "Testar SMTP")
    find(wizard, "label", "Mensagem enviada para: jo@teste.local", timeout=60)
    screenshot("assistente-conta-de-email", wizard)
    check_names(wizard, "first-run wizard, the user and mail account page")
    click(wizard, "push button", "Avançar")
    click(wizard, "push button", "Finalizar")
    wait_for("the wizard did not close", lambda: search(app, "push button", "Finalizar") is None,
             root=app)


def register_and_sign_in(app):
    step("a user registered on the start panel, and signed in")
    panel = find(app, "frame", "Começe aqui")
    click(panel, "page tab", "Login")
    click(panel, "push button", "Não sou registrado")
    form = find(panel, "panel", " Formulário de Registro de Login")
    fill(form, "text", "Nome completo *", "Jo Silva")
    fill(form, "text", "Nome de login *", USER)
    fill(form, "text", "Empresa *", "CASA")
    fill(form, "text", "e-Mail *", "jo@teste.local")
    fill(form, "password text", "Senha *", PASSWORD)
    fill(form, "password text", "Repita a Senha *", PASSWORD)
    fill(form, "text", "Resposta *", THING)
    check_names(panel, "start panel, the registration form")
    click(form, "push button", "Registrar")
    # Registered, the panel goes back to its sign-in page with the user in its list; a person
    # types the login and the password and presses Enter, without picking from the list.
    users = find(panel, "panel", " Usuários ")
    find(users, "list item", f"{USER} - Inscrito")
    logon = find(panel, "panel", " Logon ")
    check_names(panel, "start panel, the sign-in form")
    fill(logon, "text", "Nome de login *", USER)
    fill(logon, "password text", "Senha *", PASSWORD)
    key("Return")
    find(logon, "label", f"Conectado como {USER}")
    # Signed in, the start panel goes away and leaves the screens the window's width.
    click(find(app, "tool bar", "Menu"), "check box", "Começe aqui")
    wait_for("the start panel stayed", lambda: search(app, "frame", "Começe aqui") is None,
             root=app)


def control_panel(app):
    """Every screen of the control panel, read for names; on the application settings the
    quiet hours go off, so that the reminder goes out at whatever hour the test runs."""
    step("the control panel's screens, and reminders at any hour")
    click(find(app, "tool bar", "Menu"), "push button", "Painel de Controle")
    bar = find(app, "tool bar", "ButtonBar")
    find(bar, "push button", "App config")
    for button in [name for _, role, name, _ in nodes(bar) if role == "push button"]:
        click(bar, "push button", button)
        time.sleep(1)
        work = work_area(app)
        check_names(work, f"control panel, {button}", least=3)
        visit_tabs(work, f"control panel, {button}")
        screenshot(f"painel-de-controle-{button.lower().replace(' ', '-')}",
                   find(app, "frame", MAIN))
        if button == "App config":
            click(work, "page tab", "APP")
            click(work, "page tab", "Geral")
            quiet = find(work, "check box", "Não enviar entre")
            if checked(quiet):
                press(quiet)
            wait_for("the quiet hours are still on", lambda: not checked(quiet), root=work)
        if button == "SMTP Config":
            inbox_account(work)
    click(find(app, "frame", "Controle de Janelas"), "page tab", "Principal")


def inbox_account(work):
    """The incoming account on the test Dovecot, turned on and tested in the SMTP window."""
    step("the inbox: the incoming account set and tested")
    group = find(work, "check box", "Ler respostas e devoluções dos lembretes (caixa de entrada)")
    if not checked(group):
        group.queryAction().doAction(0)
    wait_for("the inbox did not turn on", lambda: checked(group), root=work)
    choose(work, "Provedor", "Personalizado")
    # The group lies below the fold of the scrolled form: its fields take text through their
    # accessible interface, as a screen reader's user sets them.
    def set_text(role, name, text):
        node = find(work, role, name, enabled=True)
        node.queryEditableText().setTextContents(text)
        if role != "password text":
            wait_for(f"{name!r} did not take the text {text!r}",
                     lambda: text_of(node) == text, timeout=5, root=work)

    set_text("text", "Servidor IMAP", "127.0.0.1")
    set_text("text", "Porta IMAP", os.environ["QUILLO_IMAP_PORT"])
    same = find(work, "check box", "Usar o mesmo usuário e senha do SMTP")
    if checked(same):
        same.queryAction().doAction(0)
    wait_for("the inbox still takes the SMTP login", lambda: not checked(same), root=work)
    set_text("text", "Usuário IMAP", os.environ["QUILLO_IMAP_USER"])
    set_text("password text", "Senha IMAP", os.environ["QUILLO_IMAP_PASSWORD"])
    click(work, "push button", "Testar caixa de entrada")
    wait_for("the inbox test did not connect",
             lambda: any(n.startswith("Conectado") for _, r, n, _ in nodes(work) if r == "label"),
             timeout=30, root=work)
    screenshot("caixa-de-entrada", work)
    click(work, "push button", "Aceitar")


def reply_arrives(app):
    """Ana answers the reminder sent now; the reply is read from the inbox onto the dashboard
    and into the loan's timeline."""
    step("the borrower's reply read from the inbox, on the dashboard and in the timeline")
    sent = [m for _, m in reminders() if MANUAL in m.get_body(preferencelist=("plain",)).get_content()]
    reply = (f"From: {NAME} <{ADDRESS}>\r\nTo: {sent[0]['From']}\r\n"
             f"Subject: Re: {sent[0]['Subject']}\r\nMessage-ID: <resposta-e2e@teste.local>\r\n"
             f"In-Reply-To: {sent[0]['Message-ID']}\r\nReferences: {sent[0]['Message-ID']}\r\n"
             "Content-Type: text/plain; charset=utf-8\r\n\r\n"
             f"{REPLY}\r\n\r\nEm 17/12, Jo escreveu:\r\n> {MANUAL}\r\n")
    subprocess.run(["/usr/bin/python3", os.path.join(os.environ["QUILLO_SOURCE_DIR"], "tests",
                                                     "servers", "imap_server.py"),
                    "deliver", os.environ["QUILLO_IMAP_FOLDER"]],
                   input=reply.encode(), check=True)
    dashboard = to_front(app, "Apresentação", DASHBOARD)
    click(dashboard, "page tab", "Respostas novas")
    click(dashboard, "push button", "Ler a caixa de entrada agora")
    wait_for("the reply is not listed under \"Respostas novas\"",
             lambda: any(REPLY in n for _, r, n, _ in nodes(dashboard) if r == "list item"),
             timeout=60, root=dashboard)
    screenshot("respostas-novas", find(app, "frame", MAIN))
    item = next(node for node, r, n, _ in nodes(dashboard) if r == "list item" and REPLY in n)
    press(item)
    key("Return")
    timeline = window_named(app, "Linha do tempo")
    wait_for("the timeline does not show the reply",
             lambda: f"Resposta de {ADDRESS}" in names_under(timeline), timeout=30, root=timeline)
    shown = names_under(timeline)
    if not any(REPLY in n for n in shown):
        sys.exit("FAIL: the timeline does not show the reply's text")
    if any(n.lstrip().startswith(">") for n in shown):
        sys.exit("FAIL: the reply in the timeline still holds the quoted reminder")
    screenshot("linha-do-tempo-resposta", timeline)
    click(timeline, "push button", "Fechar")


def register_person(app):
    step("a person with an e-mail address registered on the people screen")
    people = open_screen(app, "Pessoas", "Pessoas")
    click(people, "push button", "Cadastro")
    fill(people, "text", "Nome", NAME)
    fill(people, "text", "Apelido", ALIAS)
    click(people, "page tab", "Contato")
    choose(people, "Tipo de contato", "eMail pessoal")
    fill(people, "text", "ID (Num, email...)", ADDRESS)
    click(people, "push button", "Adicionar contato")
    contacts = find(people, "table", "Contatos adicionados")
    wait_for("the contact is not in the list",
             lambda: search(contacts, "table cell", ADDRESS) is not None, root=people)
    visit_tabs(people, "people screen")
    click(people, "page tab", "Contato")
    screenshot("pessoas", find(app, "frame", MAIN))
    click(people, "push button", "Salvar registro")  # the loans screen offers the person then


def register_thing(app, thing=THING, screenshot_name="coisas"):
    step(f"a thing registered on the things screen: {thing}")
    things = open_screen(app, "Coisas", "Coisas")
    if search(things, "push button", "Cadastro") is not None:  # opened on its menu
        click(things, "push button", "Cadastro")
    click(things, "page tab", "Coisa")
    fill(things, "text", "Identificação", thing)
    choose(things, "Tipo ", KIND)
    fill(things, "text", "Itens", "capa dura")
    fill(things, "text", "Estado", "bom")
    if screenshot_name:
        visit_tabs(things, "things screen")
        click(things, "page tab", "Coisa")
        screenshot(screenshot_name, find(app, "frame", MAIN))
    click(things, "push button", "Salvar registro")
    find(things, "label", f"Coisa salva: {KIND} {thing}")


def set_time_field(root, name, value, shown):
    """Types a date or time into its field section by section, as a person does: an emptied
    section takes typed digits, and a full one moves on."""
    field = find(root, "spin button", name)
    press(field)
    key("Home")
    key("Delete", 2)
    type_text(value)
    wait_for(f"{name!r} did not take {shown!r}", lambda: text_of(field) == shown, root=root)


def lend(app, thing=THING, days_late=0, screenshot_name="emprestimo"):
    """Lends the thing to the person. Due today, it is reminded by e-mail about a minute from
    now; due days_late days ago, its send time already gone, its reminder goes at once."""
    loans = open_screen(app, "Emprestimos", "Empréstimos")
    # It opens on its menu, or, with a loan to collect today, on its collections.
    if search(loans, "push button", "Cadastro") is None:
        click(loans, "push button", "Menu")
    click(loans, "push button", "Cadastro")
    choose(loans, "Para quem (de quem) estou emprestando", ALIAS)
    # Before lending again, what the loans so far say of the person.
    record = "Ficha da pessoa: " + (
        "Nenhum empréstimo até agora" if thing == THING else "1 empréstimo, 1 aberto")
    wait_for(f"the person's record does not say {record!r}",
             lambda: search(loans, "push button", record) is not None, root=loans)
    choose(loans, "O que estou emprestando", f"{KIND} {thing}")
    click(loans, "page tab", "Tempo")
    choose(loans, "Prazo:", "Data de vencimento")  # the due date starts as today
    now = datetime.datetime.now()
    if days_late:
        step(f"{thing} lent to the person, due {days_late} days ago, reminded at once")
        due = now - datetime.timedelta(days=days_late)
        set_time_field(loans, "Data de vencimento", due.strftime("%d%m%Y"),
                       due.strftime("%d/%m/%Y"))
        send = max(now - datetime.timedelta(seconds=60), now.replace(hour=0, minute=0, second=0))
    else:
        step(f"{thing} lent to the person, due today, the reminder about a minute from now")
        visit_tabs(loans, "loans screen, Cadastro")
        send = now + datetime.timedelta(seconds=70)
    click(loans, "page tab", "Cobrança")
    set_time_field(loans, "Hora do envio", send.strftime("%H%M%S"), send.strftime("%H:%M:%S"))
    press(find(loans, "check box", "Cobrar automaticamente"))
    press(find(loans, "check box", "Por email"))
    emails = find(loans, "list", "Emails para cobrança")
    wait_for("the person's address is not offered for the reminders",
             lambda: search(emails, "list item", ADDRESS) is not None, root=loans)
    if screenshot_name:
        screenshot(screenshot_name, find(app, "frame", MAIN))
    click(loans, "push button", "Salvar registro")
    wait_for("the loan was not saved", lambda: search(emails, "list item", ADDRESS) is None,
             root=loans)
    saved = f"Empréstimo salvo: {thing} para {ALIAS}, vence em "
    wait_for(f"the status line does not say {saved!r}",
             lambda: any(r == "label" and n.startswith(saved) for _, r, n, _ in nodes(loans)),
             timeout=10, root=loans)
    print(f"  reminder at {send:%H:%M:%S}; the overdue pass sends it within its window")


def reminders():
    """The messages at the server for the person: (envelope, parsed message)."""
    found = []
    for env in sorted(glob.glob(os.path.join(SPOOL, "*.env"))):
        with open(env, encoding="utf-8") as f:
            envelope = f.read().split()
        if ADDRESS in envelope[1:]:
            with open(env[:-4] + ".eml", "rb") as f:
                found.append((envelope, email.message_from_binary_file(
                    f, policy=email.policy.default)))
    return found


def while_waiting(app):
    """The dashboard and the messages screen, read while the reminder's time comes."""
    step("the dashboard and the messages screen, with the loan")
    dashboard = to_front(app, "Apresentação", DASHBOARD)
    visit_tabs(dashboard, "dashboard")
    click(dashboard, "page tab", "Resumo")
    find(dashboard, "table cell", "Ana")
    screenshot("painel", find(app, "frame", MAIN))
    click(dashboard, "push button", "Bonus")
    time.sleep(1)
    messages = work_area(app)
    visit_tabs(messages, "messages screen")


def reminder_arrives(app, thing=THING):
    step(f"the reminder mail for {thing} reaches the server")

    def naming():
        for envelope, mail in reminders():
            body = mail.get_body(preferencelist=("plain", "html")).get_content()
            if thing in body:
                return envelope, mail, body
        return None

    end = time.time() + 300
    while time.time() < end and not naming():
        time.sleep(2)
    found = naming()
    if not found:
        print(f"FAIL: no reminder of {thing!r} reached the server; what it received:")
        for env in sorted(glob.glob(os.path.join(SPOOL, "*.env"))):
            print(" ", env, open(env, encoding="utf-8").read().split())
        dump_dashboard(app)
        sys.exit(1)
    envelope, mail, body = found
    print(f"  from {envelope[0]} to {envelope[1:]}: {mail['subject']}")
    if mail["subject"] is None or not mail["subject"].startswith("Cobrança de emprestimo"):
        sys.exit(f"FAIL: the reminder of {thing!r} is not a collection mail:\n"
                 f"{mail['subject']}\n{body}")


def dump_dashboard(app):
    dashboard = to_front(app, "Apresentação", DASHBOARD)
    click(dashboard, "page tab", "Atividade")
    for node, role, _, _ in nodes(dashboard):
        if role == "text":
            print(text_of(node))


def return_loan(app):
    step("the loan returned: \"Dar Baixa (Devolvido)\" on the loans search")
    loans = to_front(app, "Emprestimos", "Tervia System BR - Empréstimos")
    click(loans, "push button", "Menu")
    click(loans, "push button", "Pesquisa")
    grid = find(loans, "table", "Empréstimos")
    visit_tabs(loans, "loans screen, Pesquisa")
    check_names(loans, "loans screen, Pesquisa", least=3)
    row = find(grid, "table cell", f"{KIND}\t{THING}")
    press(row)
    screenshot("emprestimos", find(app, "frame", MAIN))
    press(row, button=3)  # the row's menu, its first entry, with the keyboard
    time.sleep(0.5)
    key("Down")
    key("Return")
    dialog = find(app, "dialog", "Dar Baixa (Devolvido)")
    check_names(dialog, "the return dialog", least=3)
    fill(dialog, "text", "Estado na devolução", "bom, sem marcas")
    click(dialog, "push button", "OK")
    wait_for("the returned loan is still listed",
             lambda: search(grid, "table cell", f"{KIND}\t{THING}") is None, root=loans)
    click(loans, "push button", "Menu")
    click(loans, "push button", "Cobranças")
    check_names(loans, "loans screen, Cobranças", least=3)
    visit_tabs(loans, "loans screen, Cobranças")


def export(what):
    """A register as quillo-doc (installed with the program) lists it."""
    data = os.path.join(os.environ["HOME"], "Documents", "Tervia", "Quillo Algo")
    tool = os.path.join(os.environ["QUILLO_PREFIX"], "bin", "quillo-doc")
    out = subprocess.run([tool, "export", what, data], capture_output=True, text=True,
                         check=True).stdout
    return list(csv.DictReader(io.StringIO(out)))


def in_history():
    step("the history holds the returned loan")
    history = [r for r in export("history") if r["OQ"] == f"{KIND}\t{THING}"]
    if len(history) != 1 or history[0]["Devolvido"] != "True" or \
            history[0]["EstadoDevolucao"] != "bom, sem marcas" or \
            not history[0]["PQuem"].startswith(ALIAS):
        sys.exit(f"FAIL: the history does not hold the returned loan: {history}")
    if any(r["OQ"] == f"{KIND}\t{THING}" for r in export("loans")):
        sys.exit("FAIL: the returned loan is still among the open loans")
    print(f"  {history[0]['ID']} returned {history[0]['DevolvidoEm']}")


def window_named(app, start, timeout=20):
    """The dialog whose title starts with start, waiting for it."""
    end = time.time() + timeout
    while time.time() < end:
        for node, role, name, _ in nodes(app):
            if role == "dialog" and name.startswith(start):
                return node
        time.sleep(0.3)
    sys.exit(f"FAIL: no window {start!r}")


def names_under(root):
    return [name for _, _, name, _ in nodes(root)]


def answer_yes(app):
    """The program's yes-or-no question, answered yes."""
    end = time.time() + 10
    while time.time() < end:
        for label in ("Sim", "Yes", "&Yes", "&Sim"):
            button = search(app, "push button", label)
            if button is not None:
                button.queryAction().doAction(0)
                return True
        time.sleep(0.3)
    return False


MANUAL = "Lembrete manual do teste: o Iracema faz falta, devolva por favor."


def remind_now(app):
    step("the late loan's timeline on the dashboard, and a reminder sent now, edited")
    dashboard = to_front(app, "Apresentação", DASHBOARD)
    click(dashboard, "page tab", "Resumo")
    wait_for("the late loan is not on the dashboard",
             lambda: any(LATE_THING in n for _, r, n, _ in nodes(dashboard) if r == "table cell"),
             root=dashboard)
    cell = next(node for node, r, n, _ in nodes(dashboard) if r == "table cell" and LATE_THING in n)
    press(cell)
    click(dashboard, "push button", "Linha do tempo")
    timeline = window_named(app, "Linha do tempo")
    wait_for("the timeline does not tell the reminder sent at the loan",
             lambda: "Lembrete 1 por e-mail (automático)" in names_under(timeline), root=timeline)
    check_names(timeline, "the timeline", least=3)
    screenshot("linha-do-tempo", timeline)
    click(timeline, "push button", "Lembrar agora...")
    remind = window_named(app, "Lembrar agora")
    check_names(remind, "remind now", least=3)
    text = find(remind, "text", "Texto do lembrete", enabled=True)
    text.queryEditableText().setTextContents(MANUAL + "\n\nT+")
    wait_for("the preview does not follow the text",
             lambda: MANUAL in text_of(find(remind, "text", "Prévia da mensagem")), root=remind)
    screenshot("lembrar-agora", remind)
    click(remind, "push button", "Enviar")
    time.sleep(1)
    if search(app, "dialog", "Linha do tempo") is not None:  # the quota's question
        answer_yes(app)
    end = time.time() + 120
    while time.time() < end and not any(
            MANUAL in m.get_body(preferencelist=("plain",)).get_content() for _, m in reminders()):
        time.sleep(1)
    sent = [m for _, m in reminders() if MANUAL in m.get_body(preferencelist=("plain",)).get_content()]
    if len(sent) != 1:
        dump_dashboard(app)
        sys.exit("FAIL: the reminder sent now did not reach the server once")
    if not sent[0]["In-Reply-To"]:
        sys.exit("FAIL: the reminder sent now is not in the thread of the loan's reminders")
    print(f"  sent now: {sent[0]['subject']}, in reply to {sent[0]['In-Reply-To']}")
    wait_for("the timeline does not show the reminder sent now",
             lambda: "Lembrete 2 por e-mail (manual)" in names_under(timeline), timeout=30,
             root=timeline)
    click(timeline, "push button", "Fechar")


def history_window(app):
    step("the history window finds the returned loan, tells its reminder, and reopens it")
    dashboard = to_front(app, "Apresentação", DASHBOARD)
    click(dashboard, "push button", "Histórico")
    history = window_named(app, "Histórico")
    fill(history, "text", "Procurar", THING)
    row = find(history, "table cell", f"{KIND} {THING}", timeout=30)
    press(row)
    wait_for("the history does not tell the loan's reminder with its text",
             lambda: "Lembrete 1 por e-mail (automático)" in names_under(history)
             and "Texto enviado" in names_under(history), root=history)
    check_names(history, "the history", least=3)
    screenshot("historico", history)
    click(history, "push button", "Reabrir...")
    if not answer_yes(app):
        sys.exit("FAIL: reopening asked nothing")
    wait_for("the reopened loan is still in the history",
             lambda: search(history, "table cell", f"{KIND} {THING}") is None, root=history)
    click(history, "push button", "Fechar")
    if not any(r["OQ"] == f"{KIND}\t{THING}" for r in export("loans")):
        sys.exit("FAIL: the reopened loan is not among the open loans")
    print("  reopened: back among the open loans")


def reports(app):
    step("the reports, page by page")
    dashboard = to_front(app, "Apresentação", DASHBOARD)
    click(dashboard, "push button", "Relatórios")
    window = window_named(app, "Relatórios")
    visit_tabs(window, "the reports")
    click(window, "page tab", "Mais emprestadas")
    find(window, "table cell", f"{KIND} {LATE_THING}")
    click(window, "page tab", "Por mês")
    time.sleep(0.5)
    screenshot("relatorios", window)
    click(window, "push button", "Fechar")


def main():
    now = datetime.datetime.now()
    if now.hour == 23 and now.minute >= 52:  # the loan is due today: not across midnight
        time.sleep((60 - now.minute) * 60 + 30)
    app = program()
    first_run_wizard(app)
    register_and_sign_in(app)
    control_panel(app)
    register_person(app)
    register_thing(app)
    register_thing(app, LATE_THING, screenshot_name=None)
    lend(app)
    # A loan entered a week after its due date is late at once, and reminded at once.
    lend(app, LATE_THING, days_late=7, screenshot_name="emprestimo-ficha")
    reminder_arrives(app, LATE_THING)
    while_waiting(app)
    reminder_arrives(app)
    remind_now(app)
    reply_arrives(app)
    return_loan(app)
    in_history()
    history_window(app)
    reports(app)
    if unnamed_found:
        sys.exit(f"FAIL: {len(unnamed_found)} interactive control(s) without an accessible name")
    print("end-to-end: the loan was lent, reminded, reminded again by hand, returned, kept in "
          "the history and reopened")


if __name__ == "__main__":
    main()
