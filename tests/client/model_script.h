// The session model fed as the receive side feeds it: the engine's record set up for the nick
// "me" with the default naming rules (UTF-8), and each server message dispatched on its own, so
// that the model and its subscribers see exactly what a batch of one would bring. Without a
// QApplication the model's signals are direct calls.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/client_state.h"
#include "client/dispatch.h"
#include "client/session_model.h"
#include "irc/irc.h"

class ModelScript : public testing::Test {
 protected:
  void SetUp() override {
    client_state_reset();
    session_model().reset();
    irc_t& session = client_state().session;
    std::strcpy(session.nick, "me");
    std::strcpy(session.chantypes, "#");
    session.casemapping = IRC_CASEMAPPING_RFC1459;
    session.channellen = 200;
    session.nicklen = 16;
    client_state().reader_settings.code_page = 65001;
    std::strcpy(session.prefix_modes, "ov");
    std::strcpy(session.prefix_symbols, "@+");
    session_model().set_own_nick(u"me");
  }
  void TearDown() override {
    session_model().reset();
    client_state_reset();
  }

  // One message as the engine hands it over: kind and parameters, for a line of no kind of its
  // own the command word, and its tags as the engine unpacked them (key NUL value NUL ...).
  void dispatch(int kind, std::vector<std::string> narrow, const char* command = nullptr,
                std::string_view tags = {}, bool replayed = false) {
    std::vector<char*> params;
    for (std::string& p : narrow) params.push_back(p.data());
    params.resize(kMostParams, nullptr);
    const int count = static_cast<int>(narrow.size());
    char16_t wide_text[kWideLineSize];
    QStringView wide[kMostParams];
    convert_params(params.data(), count, wide_text, wide);
    IncomingMessage message{kind, count, params.data(), wide, command, tags, replayed, {}, 0};
    run_messages(&message, 1);
  }
};
