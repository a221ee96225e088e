"""The shared record's item as another app of the platform sees it, through secret-tool."""

import json
import subprocess
import tempfile
import time
from pathlib import Path

ATTRIBUTES = ["service", "io.tolvo.desktop.signin", "username", "shared", "target", "default"]


def plant(secret, extra=(), label="x"):
    """Stores an item with the three attributes (and `extra` name/value pairs), as another
    app would; `secret` is bytes or text."""
    data = secret if isinstance(secret, bytes) else secret.encode()
    subprocess.run(
        ["secret-tool", "store", f"--label={label}", *ATTRIBUTES, *extra],
        input=data,
        check=True,
        timeout=30,
    )


def items():
    """Every item matching the three attributes: a list of dicts with "secret" and
    "attributes"."""
    # secret-tool writes the attributes to standard error and the rest to standard output;
    # with standard output line-buffered the two stay in order on one pipe.
    out = subprocess.run(
        ["stdbuf", "-oL", "secret-tool", "search", "--all", *ATTRIBUTES],
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
        timeout=30,
    ).stdout
    found = []
    for line in out.splitlines():
        if line.startswith("["):
            found.append({"secret": None, "attributes": {}})
        elif found and line.startswith("secret = "):
            found[-1]["secret"] = line[len("secret = ") :]
        elif found and line.startswith("attribute."):
            name, _, value = line[len("attribute.") :].partition(" = ")
            found[-1]["attributes"][name] = value
    return found


def clear_all():
    subprocess.run(["secret-tool", "clear", *ATTRIBUTES], timeout=30)


class BusWithoutSecrets:
    """A private session bus on which nothing provides the Secret Service (and nothing can
    be activated to provide it)."""

    CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

    def __enter__(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="signin-bus-")
        socket = Path(self._tmp.name) / "bus"
        config = Path(self._tmp.name) / "bus.conf"
        config.write_text(self.CONFIG.format(socket=socket))
        self.proc = subprocess.Popen(
            ["dbus-daemon", f"--config-file={config}", "--nofork"],
            stderr=subprocess.DEVNULL,
        )
        deadline = time.monotonic() + 10
        while not socket.exists():
            if time.monotonic() > deadline:
                raise TimeoutError("the private bus did not start")
            time.sleep(0.05)
        self.address = f"unix:path={socket}"
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait(timeout=10)
        self._tmp.cleanup()


def record_text(user_id, token, updated_at=1700000000000, v=1):
    return json.dumps(
        {"v": v, "user_id": user_id, "refresh_token": token, "updated_at": updated_at},
        separators=(",", ":"),
    )


def env_without_bus(address="unix:path=/nonexistent/signin-test-bus"):
    return {"DBUS_SESSION_BUS_ADDRESS": address}


__all__ = ["plant", "items", "clear_all", "BusWithoutSecrets", "record_text", "env_without_bus"]
