#!/usr/bin/env python3
"""Console clients over real TCP for console_answers.lua:
    client.py <port> <result file>
Each exchange writes one line "<name>=<what the client received>" to the result file (newlines
written as \\n, "<EOF>" where the console closed the connection, "<TIMEOUT>" where nothing more
came within the wait); the file is complete once it holds the line "done".
"""
import socket
import sys

PORT = int(sys.argv[1])
WAIT = 60.0
# Lines of 211 bytes S asks without reading the answers: more than the sockets between hold.
FLOOD = 60000


def connect():
    return socket.create_connection(("127.0.0.1", PORT), timeout=WAIT)


def read_until(sock, text):
    """What arrives until text has arrived (or the connection ends)."""
    got = b""
    try:
        while text.encode() not in got:
            chunk = sock.recv(4096)
            if not chunk:
                return got.decode() + "<EOF>"
            got += chunk
    except socket.timeout:
        return got.decode() + "<TIMEOUT>"
    return got.decode()


def read_to_end(sock):
    return read_until(sock, "\0never\0")


def main():
    lines = []
    # A asks and leaves, by closing or by "exit"; B connects at once and asks in turn: all that B
    # gets before its own answer came from someone else's command.
    for leave in ("close", "exit"):
        for i in range(10):
            a = connect()
            a.sendall(("echo A%s%d\n" % (leave, i) + ("exit\n" if leave == "exit" else "")).encode())
            a.close()
            b = connect()
            own = "echo B%s%d\n" % (leave, i)
            b.sendall(own.encode())
            lines.append("%s%d=%s" % (leave, i, read_until(b, own)))
            b.close()
    # Commands and then the end of the input: the answers come, then the console closes.
    for name, text in (("half", "echo H\n"), ("half2", "echo one\necho two\n")):
        c = connect()
        c.sendall(text.encode())
        c.shutdown(socket.SHUT_WR)
        lines.append("%s=%s" % (name, read_to_end(c)))
        c.close()
    # A reply the script sends later, with the descriptor it kept, to a client H that ended its
    # input after asking: H shuts its writing side and goes on reading ("shut"), or closes both
    # ways ("close"). Once the script has taken H's command (it says so on the control
    # connection), a newcomer X asks in turn and then has the late replies sent: X gets its own
    # answers and nothing of H's, which reaches H (then the console closes) or no one.
    control = connect()
    control.sendall(b"control\n")
    read_until(control, "control\n")
    for leave in ("shut", "close"):
        h = connect()
        h.sendall(("later H%s\n" % leave).encode())
        h.shutdown(socket.SHUT_WR)
        if leave == "close":
            h.close()
        noted = read_until(control, "noted H%s\n" % leave)
        x = connect()
        x.sendall(("echo X%s\n" % leave).encode())
        got = read_until(x, "echo X%s\n" % leave)
        x.sendall(b"flush\n")
        got += read_until(x, "flushed\n")
        x.close()
        lines.append("newcomer%s=%s" % (leave, got))
        lines.append("noted%s=%s" % (leave, noted))
        if leave == "shut":
            lines.append("late%s=%s" % (leave, read_to_end(h)))
            h.close()
    # S asks for megabytes of answers, ends its input and reads none of them for a while (its
    # socket takes little): the script's answers wait for S without holding up the frames, so
    # the command S asked last runs ("noted" on the control connection) and a newcomer Y is
    # answered meanwhile; then S reads every answer, in order, and the late one Y has sent.
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.settimeout(WAIT)
    s.connect(("127.0.0.1", PORT))
    # (each line's number all along it: the script's strings then hash apart)
    flood = "".join("echo S%s\n" % (("%06d" % i) * 34) for i in range(FLOOD))
    s.sendall((flood + "later Sdone\n").encode())
    s.shutdown(socket.SHUT_WR)
    lines.append("floodnoted=%s" % read_until(control, "noted Sdone\n"))
    y = connect()
    y.sendall(b"echo Y\n")
    got = read_until(y, "echo Y\n")
    y.sendall(b"flush\n")
    got += read_until(y, "flushed\n")
    y.close()
    lines.append("floodnewcomer=%s" % got)
    received = read_to_end(s)
    s.close()
    expected = flood + "late Sdone\n<EOF>"
    lines.append("flood=%s" % ("all in order" if received == expected else "%d of %d bytes, ending %r" % (
        len(received), len(expected), received[-80:])))
    control.close()
    with open(sys.argv[2], "w") as f:
        for line in lines:
            f.write(line.replace("\n", "\\n") + "\n")
        f.write("done\n")


if __name__ == "__main__":
    main()
