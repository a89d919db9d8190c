#!/usr/bin/python3
"""The other user of the end-to-end tests: an IRC client we did not write (Debian's python3-irc).

Usage: other_user.py HOST PORT NICK

Reads commands from stdin, one per line, words separated by blanks (the last argument may hold
blanks):  join CHANNEL | say TARGET TEXT | action TARGET TEXT | notice TARGET TEXT | nick NEW |
topic CHANNEL TEXT | kick CHANNEL NICK REASON | userhost NICK | part CHANNEL [REASON] |
mode CHANNEL MODES | quit
Prints what it sees on stdout, one event per line, fields separated by tabs:
welcome | join NICK CHANNEL | part NICK CHANNEL | pubmsg NICK CHANNEL TEXT | privmsg NICK TEXT |
action NICK TARGET TEXT | quit NICK TEXT | kick NICK CHANNEL KICKED REASON |
mode NICK TARGET MODES | invite NICK CHANNEL | topic NICK CHANNEL TEXT | away NICK TEXT (the away
reply to a message) | userhost NICK away|here | ctcp NICK REQUEST (a CTCP PING is answered)
"""
import select
import sys

import irc.client


def report(*fields):
    print("\t".join(fields), flush=True)


def on_ctcp(connection, event):
    nick = irc.client.NickMask(event.source).nick
    report("ctcp", nick, event.arguments[0])
    if event.arguments[0] == "PING":
        connection.ctcp_reply(nick, " ".join(event.arguments))


def on_userhost(event):
    # "nick=+user@host": "-" marks a user who is away
    for entry in event.arguments[0].split():
        nick, _, rest = entry.partition("=")
        report("userhost", nick.rstrip("*"), "away" if rest.startswith("-") else "here")


def main():
    host, port, nick = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    reactor = irc.client.IRC()
    connection = reactor.server().connect(host, port, nick)
    connection.add_global_handler("welcome", lambda c, e: report("welcome"))
    connection.add_global_handler("join", lambda c, e: report("join", e.source.nick, e.target))
    connection.add_global_handler("part", lambda c, e: report("part", e.source.nick, e.target))
    connection.add_global_handler(
        "pubmsg", lambda c, e: report("pubmsg", e.source.nick, e.target, e.arguments[0]))
    connection.add_global_handler(
        "privmsg", lambda c, e: report("privmsg", e.source.nick, e.arguments[0]))
    connection.add_global_handler(
        "action",
        lambda c, e: report("action", irc.client.NickMask(e.source).nick, e.target, e.arguments[0]))
    connection.add_global_handler(
        "kick", lambda c, e: report("kick", e.source.nick, e.target, e.arguments[0],
                                    (e.arguments[1:] or [""])[0]))
    connection.add_global_handler(
        "quit", lambda c, e: report("quit", e.source.nick, (e.arguments or [""])[0]))
    connection.add_global_handler(
        "mode", lambda c, e: report("mode", e.source.nick, e.target, " ".join(e.arguments)))
    connection.add_global_handler(
        "invite", lambda c, e: report("invite", e.source.nick, e.arguments[0]))
    connection.add_global_handler(
        "topic", lambda c, e: report("topic", e.source.nick, e.target, e.arguments[0]))
    connection.add_global_handler(
        "away", lambda c, e: report("away", e.arguments[0], e.arguments[1]))
    connection.add_global_handler("ctcp", on_ctcp)
    connection.add_global_handler("userhost", lambda c, e: on_userhost(e))

    commands = {
        "join": lambda a: connection.join(a[0]),
        "say": lambda a: connection.privmsg(a[0], a[1]),
        "action": lambda a: connection.action(a[0], a[1]),
        "notice": lambda a: connection.notice(a[0], a[1]),
        "nick": lambda a: connection.nick(a[0]),
        "topic": lambda a: connection.topic(a[0], a[1]),
        "kick": lambda a: connection.kick(a[0], *a[1].split(" ", 1)),
        "userhost": lambda a: connection.userhost([a[0]]),
        "part": lambda a: connection.part(a[0], *a[1:]),
        "mode": lambda a: connection.mode(a[0], a[1]),
    }
    while True:
        reactor.process_once(0.05)
        ready, _, _ = select.select([sys.stdin], [], [], 0)
        if not ready:
            continue
        line = sys.stdin.readline()
        if not line or line.strip() == "quit":
            connection.quit("done")
            return
        word, _, rest = line.rstrip("\n").partition(" ")
        target, _, text = rest.partition(" ")
        arguments = [target, text] if text else [target]
        if word in commands:
            commands[word](arguments)
            report("done", word)


if __name__ == "__main__":
    main()
