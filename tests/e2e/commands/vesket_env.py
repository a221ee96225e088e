"""What the Vesket command tests share: the download folder, a home folder of their own for
each test (the install folder is its "Applications"), and a download sent as begin and
chunks."""

import base64
import os
import shutil
import tempfile
from pathlib import Path

from commands_env import CommandCase

TMPDIR = Path(os.environ.get("TMPDIR", "/tmp"))
FOLDER = TMPDIR / "tolvo-vesket"


def remove(path):
    """Removes a folder with its contents, a link or a file; nothing when there is none."""
    if path.is_symlink() or path.is_file():
        path.unlink()
    elif path.exists():
        shutil.rmtree(path)


def b64(data):
    return base64.b64encode(data).decode()


class VesketCase(CommandCase):
    """Each test starts without a download folder and with an empty home of its own."""

    def setUp(self):
        remove(FOLDER)
        self.home = Path(tempfile.mkdtemp(prefix="home-", dir=TMPDIR))
        self.apps = self.home / "Applications"

    def start(self, env=None):
        return super().start(env={"HOME": str(self.home), **(env or {})})

    def download(self, page, name, data, total=None, chunks=1):
        """begin and `chunks` chunks of `data`; answers the file's path."""
        path = page.ok("tolvo_vesket_begin", {"filename": name, "total": total})
        size = max(1, -(-len(data) // chunks))
        for at in range(0, len(data), size):
            page.ok("tolvo_vesket_chunk", {"data": b64(data[at : at + size])})
        return Path(path)
