#!/usr/bin/env python3
"""The layer check on small scratch trees: what it lets through and what it stops."""

import runpy
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else str(
    Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py")


def check_globals():
    """The check's own names, for the lists it keeps (its main part does not run)."""
    return runpy.run_path(CHECK, run_name="check_layers")


def run_check(files):
    """Writes files ({path: text}) into a scratch tree; the check's exit code and messages."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            target = Path(root) / path
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckLayers(unittest.TestCase):
    def test_downward_and_own_folder_includes_pass(self):
        code, messages = run_check({
            "ui/view.cpp": '#include "ui/view.h"\n#include "client/screens.h"\n#include <QWidget>\n',
            "client/flow.cpp": '#include "platform/sound.h"\n#include "irc/irc.h"\n#include "near.h"\n',
            "platform/box.cpp": '#include "platform/box.h"\n#include "resources/menus.h"\n',
            "irc/send.cpp": '#include "base/timer.h"\n#include <cstring>\n',
        })
        self.assertEqual(code, 0, messages)

    def test_upward_include_fails_naming_file_and_line(self):
        code, messages = run_check({
            "client/flow.cpp": '#include "client/flow.h"\n  #  include "ui/chat_window.h"\n',
        })
        self.assertEqual(code, 1)
        self.assertIn('client/flow.cpp:2: client/ includes "ui/chat_window.h" of the higher ui/',
                      messages)

    def test_include_of_a_folder_outside_the_layers_fails(self):
        code, messages = run_check({"ui/view.cpp": '#include "tests/support/fixture.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn('"tests/support/fixture.h" is not in a layer folder', messages)

    def test_qt_header_in_the_core_fails(self):
        code, messages = run_check({"config/profile.cpp": "#include <QString>\n"})
        self.assertEqual(code, 1)
        self.assertIn("the core (config/) includes Qt's <QString>", messages)

    def test_every_fault_is_reported(self):
        code, messages = run_check({
            "base/timer.cpp": '#include "irc/irc.h"\n',
            "platform/box.cpp": '#include "app/startup.h"\n',
        })
        self.assertEqual(code, 1)
        self.assertIn("base/timer.cpp:1:", messages)
        self.assertIn("platform/box.cpp:1:", messages)


    def test_config_may_not_include_the_engine_or_the_transport(self):
        code, messages = run_check({
            "config/profile.cpp": '#include "base/codepage.h"\n#include "irc/irc.h"\n'
                                  '#include "net/transport.h"\n',
        })
        self.assertEqual(code, 1)
        self.assertIn('config/profile.cpp:2: config/ includes "irc/irc.h" of the higher irc/',
                      messages)
        self.assertIn('config/profile.cpp:3: config/ includes "net/transport.h" of the higher net/',
                      messages)
        code, messages = run_check({
            "net/proxy.cpp": '#include "config/profile.h"\n',
            "irc/session.cpp": '#include "config/iniparser.h"\n#include "net/transport.h"\n',
        })
        self.assertEqual(code, 0, messages)

    def test_client_may_use_the_services_and_text_helpers_of_platform(self):
        allowed = sorted(check_globals()["CLIENT_PLATFORM_HEADERS"])
        self.assertIn("platform/notification.h", allowed)
        text = "".join(f'#include "{header}"\n' for header in allowed)
        text += "#include <QString>\n#include <QPointer>\n#include <QCoreApplication>\n"
        code, messages = run_check({"client/flow.cpp": text})
        self.assertEqual(code, 0, messages)

    def test_client_may_not_include_a_widget(self):
        lines = [
            ('"platform/tab_control.h"', 'client/ includes "platform/tab_control.h", a widget of platform/'),
            ('"platform/chat_view_text.h"',
             'client/ includes "platform/chat_view_text.h", a widget of platform/'),
            ('"platform/new_control.h"', 'client/ includes "platform/new_control.h", a widget of platform/'),
            ("<QWidget>", "client/ includes Qt's widget header <QWidget>"),
            ("<QPushButton>", "client/ includes Qt's widget header <QPushButton>"),
            ("<QMessageBox>", "client/ includes Qt's widget header <QMessageBox>"),
            ("<QApplication>", "client/ includes Qt's widget header <QApplication>"),
            ("<QtWidgets/QDialog>", "client/ includes Qt's widget header <QtWidgets/QDialog>"),
            ("<QtWidgets>", "client/ includes Qt's widget header <QtWidgets>"),
        ]
        text = "".join(f"#include {header}\n" for header, _ in lines)
        code, messages = run_check({"client/flow.cpp": text, "ui/view.cpp": text})
        self.assertEqual(code, 1)
        for number, (_, fault) in enumerate(lines, 1):
            self.assertIn(f"client/flow.cpp:{number}: {fault}\n", messages)
        self.assertNotIn("ui/view.cpp", messages)


if __name__ == "__main__":
    unittest.main()
