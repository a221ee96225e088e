"""Installs through the store page in the real program, from the store page's install request
to the Vesket commands and back: chunks and progress of a download, sizes with and without a
content length, the catalogue size's tolerance, package names, cancel during a slow download,
installer exit statuses (a recording pkexec), launch errors, and one whole AppImage install that
is then listed and launched."""

import os
import select
import threading
import unittest
from pathlib import Path

import tolvo_harness as th
from store_env import (
    APPLICATIONS,
    DOWNLOADS,
    MIB,
    Gate,
    StoreCase,
    end_of,
    of_key,
    package_bytes,
    package_url,
    progress,
    request,
    states,
)

PROGRESS_KEYS = ["tolvoVesketReply", "op", "key", "received", "total", "rate"]
INSTALLED_KEYS = ["tolvoVesketReply", "op", "key", "state", "path"]
END_KEYS = ["tolvoVesketReply", "op", "key", "state", "reason"]
FLUSH = 2 * MIB
UNTIL_INSTALL = ["downloading", "verifying", "installing"]

_commands = None


class InstallCase(StoreCase):
    """Skips the test file unless the program answers the Vesket commands."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        global _commands
        if _commands is None:
            program = cls.env.start()
            try:
                panel = cls.env.wait_load(lambda d: d["page"] == "panel")
                _commands = panel.invoke("tolvo_vesket_cancel")
            finally:
                program.kill()
        done, answer = _commands
        if not done:
            cls.env.stop()
            th.skip(f"the Vesket commands do not answer in this build: {answer}")


class ChunkRecorder:
    """Puts a named pipe in place of a download file once the begin command has made it, and
    keeps what each chunk call writes: the chunk command opens the download file, appends and
    closes it, so each writer's turn on the pipe is one chunk."""

    def __init__(self, path):
        self.path = path
        self.chunks = []
        self._stop = threading.Event()
        self._thread = None

    def start(self):
        th.wait_until(self.path.exists, 30, what=f"the download file {self.path}")
        self.path.unlink()
        os.mkfifo(self.path)
        fd = self._open()
        self._thread = threading.Thread(target=self._run, args=(fd,), daemon=True)
        self._thread.start()

    def _open(self):
        try:
            return os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        except FileNotFoundError:  # the install has taken the download away
            return None

    def _run(self, fd):
        current = bytearray()
        while fd is not None and not self._stop.is_set():
            poller = select.poll()
            poller.register(fd, select.POLLIN)
            if not poller.poll(100):
                continue
            try:
                data = os.read(fd, MIB)
            except BlockingIOError:
                continue
            if data:
                current += data
                continue
            # The writer has closed the file: one chunk is complete.
            self.chunks.append(bytes(current))
            current = bytearray()
            os.close(fd)
            fd = self._open()
        if fd is not None:
            os.close(fd)

    def stop(self):
        """The chunks recorded, once the recording has ended."""
        self._stop.set()
        if self._thread is not None:
            self._thread.join(10)
        return self.chunks


class Chunks(InstallCase):
    def test_a_5_mib_download_reaches_the_program_in_chunks_of_at_least_2_mib(self):
        data = package_bytes(5 * MIB)
        name = "tolvo-five.AppImage"
        recorder = ChunkRecorder(DOWNLOADS / name)
        self.addCleanup(recorder.stop)
        piece = 256 * 1024

        def before(sent):
            # The first piece is out: the page has called begin, or will before any chunk.
            if sent == piece:
                recorder.start()

        body = self.env.paced(data, piece, 0.1, before)
        self.env.serve_package(name, th.Streamed(body, len(data)))
        page = self.start_store()
        replies = page.run_job("five", url=package_url(name))

        chunks = recorder.stop()
        sizes = [len(chunk) for chunk in chunks]
        self.assertEqual(b"".join(chunks), data, f"chunk sizes {sizes}")
        self.assertGreaterEqual(len(sizes), 2, sizes)
        self.assertTrue(all(size >= FLUSH for size in sizes[:-1]), sizes)
        self.assertLess(sizes[-1], FLUSH, sizes)

        # The pipe that stood in for the file has no size of its own: the install refuses it.
        self.assertEqual(states(replies, "five"), UNTIL_INSTALL + ["failed"])
        self.assertEqual(end_of(replies, "five")["reason"], "incomplete download")

        reports = progress(replies, "five")
        final = reports[-1]
        self.assertEqual(
            final,
            {
                "tolvoVesketReply": 1,
                "op": "progress",
                "key": "five",
                "received": len(data),
                "total": len(data),
                "rate": 0,
            },
        )
        self.assertEqual(final.keys_in_order, PROGRESS_KEYS)
        during = reports[:-1]
        self.assertGreaterEqual(len(during), 1, "progress during a two-second download")
        before_count = 0
        for report in during:
            self.assertEqual(report.keys_in_order, PROGRESS_KEYS)
            self.assertEqual(report["total"], len(data))
            self.assertGreater(report["received"], before_count)
            self.assertGreater(report["rate"], 0)
            # The time since the report before, as the report's own rate gives it.
            since_ms = (report["received"] - before_count) * 1000 / report["rate"]
            self.assertGreaterEqual(since_ms, 500 - 1e-6, "at most two reports a second")
            before_count = report["received"]
        self.assertLessEqual(before_count, len(data))


class Sizes(InstallCase):
    def test_the_total_is_the_content_length_else_the_catalogue_size_else_none(self):
        data = package_bytes(640 * 1024, seed=7)
        n = len(data)
        # [name, sent with a content length, catalogue size (None: not in the request),
        #  total during the download, total at its end]
        cases = [
            ("tolvo-nolength.AppImage", False, None, 0, n),
            ("tolvo-zero-size.AppImage", False, 0, 0, n),
            ("tolvo-sized.AppImage", False, n, n, n),
            ("tolvo-length.AppImage", True, n + 4000, n, n),
        ]
        page = self.start_store()
        for name, with_length, size, total, final_total in cases:
            with self.subTest(name=name):
                body = self.env.paced(data, 64 * 1024, 0.2)
                self.env.serve_package(name, th.Streamed(body, n if with_length else None))
                fields = {"url": package_url(name)}
                if size is not None:
                    fields["size"] = size
                replies = page.run_job(name, **fields)
                self.assertEqual(states(replies, name), UNTIL_INSTALL + ["installed"])
                self.assertEqual(end_of(replies, name)["path"], str(APPLICATIONS / name))
                self.assertEqual((APPLICATIONS / name).read_bytes(), data)
                reports = progress(replies, name)
                self.assertGreaterEqual(len(reports), 2, "progress during and at the end")
                self.assertEqual({r["total"] for r in reports[:-1]}, {total})
                self.assertEqual(
                    (reports[-1]["received"], reports[-1]["total"], reports[-1]["rate"]),
                    (n, final_total, 0),
                )

    def test_a_catalogue_size_may_differ_by_4096_bytes(self):
        data = package_bytes(100_000, seed=3)
        n = len(data)
        cases = [(4096, True), (-4096, True), (4097, False), (-4097, False)]
        page = self.start_store()
        for index, (gap, passes) in enumerate(cases):
            name = f"tolvo-gap-{index}.AppImage"
            with self.subTest(gap=gap):
                self.env.serve_package(name, data)
                replies = page.run_job(name, url=package_url(name), size=n + gap)
                if passes:
                    self.assertEqual(states(replies, name), UNTIL_INSTALL + ["installed"])
                    self.assertEqual((APPLICATIONS / name).read_bytes(), data)
                    continue
                self.assertEqual(states(replies, name), ["downloading", "verifying", "failed"])
                self.assertEqual(end_of(replies, name)["reason"], "size differs from the catalogue")
                self.assertEqual(end_of(replies, name).keys_in_order, END_KEYS)
                th.wait_until(
                    lambda: not (DOWNLOADS / name).exists(), 20, what="the download thrown away"
                )
                self.assertFalse((APPLICATIONS / name).exists())


class Names(InstallCase):
    def test_the_name_is_the_decoded_last_segment_or_the_key_with_exe(self):
        data = package_bytes(5000, seed=5)
        # [path served, address asked for, job key, name of the download file]
        cases = [
            ("/pkg/", package_url(""), "k-default", "k-default.exe"),
            ("/pkg/sub/", package_url("sub/?name=tool.AppImage"), "k-query", "k-query.exe"),
            ("/pkg/My-Tool.exe", package_url("My%2DTool.exe?v=%zz"), "k-decoded", "My-Tool.exe"),
        ]
        page = self.start_store()
        for path, url, key, file_name in cases:
            with self.subTest(url=url):
                self.env.serve(path, lambda req: (200, {}, data))
                replies = page.run_job(key, url=url)
                # An .exe is no package this program installs; the download stays.
                self.assertEqual(states(replies, key), UNTIL_INSTALL + ["failed"])
                self.assertEqual(end_of(replies, key)["reason"], "unknown package kind")
                self.assertEqual((DOWNLOADS / file_name).read_bytes(), data)


class Cancel(InstallCase):
    def test_a_cancel_during_a_slow_download_ends_the_job_cancelled(self):
        gate = Gate(self)
        name = "tolvo-slow.AppImage"

        def pieces():
            yield package_bytes(300 * 1024)
            gate.wait()

        self.env.serve_package(name, th.Streamed(pieces(), 10 * MIB))
        page = self.start_store()
        page.post(request("install", key="slow", url=package_url(name)))
        th.wait_until((DOWNLOADS / name).exists, 30, what="the download file")
        page.post(request("cancel", key="slow"))
        replies = page.replies(ends="slow")
        self.assertEqual(states(replies, "slow"), ["downloading", "cancelled"])
        self.assertTrue(end_of(replies, "slow")["reason"], "the download's abort message")
        self.assertEqual(end_of(replies, "slow").keys_in_order, END_KEYS)
        th.wait_until(lambda: not (DOWNLOADS / name).exists(), 20, what="the download removed")

        # A cancel once the job has ended does nothing.
        count = len(of_key(replies, "slow"))
        page.post(request("cancel", key="slow"))
        self.assertEqual(len(of_key(page.replies(), "slow")), count)
        gate.open()


class Installers(InstallCase):
    def test_a_debian_package_ends_by_the_installer_exit_status(self):
        data = package_bytes(20_000, seed=9)
        # [pkexec's exit status, end state, reason or path]
        cases = [(100, "failed", "installer exit 100"), (0, "installed", "")]
        page = self.start_store()
        for status, end, detail in cases:
            with self.subTest(status=status):
                th.stub("pkexec", exit_code=status)
                name = f"tolvo-tool-{status}_1.0_amd64.deb"
                self.env.serve_package(name, data)
                replies = page.run_job(name, url=package_url(name))
                self.assertEqual(states(replies, name), UNTIL_INSTALL + [end])
                last = end_of(replies, name)
                if end == "failed":
                    self.assertEqual((last["reason"], last.keys_in_order), (detail, END_KEYS))
                else:
                    self.assertEqual((last["path"], last.keys_in_order), (detail, INSTALLED_KEYS))
                self.assertEqual(
                    th.stub_calls("pkexec")[-1], ["apt-get", "install", "-y", str(DOWNLOADS / name)]
                )
                self.assertFalse((DOWNLOADS / name).exists())


class Launch(InstallCase):
    def test_a_failed_launch_carries_the_command_error(self):
        page = self.start_store()
        # [path in the request (None: absent), error]
        cases = [
            (str(APPLICATIONS / "tolvo-missing.AppImage"), "not installed"),
            ("/bin/sh", "not a Tolvo program"),
            (None, "not a Tolvo program"),
        ]
        for index, (path, error) in enumerate(cases):
            with self.subTest(path=path):
                fields = {"id": index} if path is None else {"id": index, "path": path}
                page.post(request("launch", **fields))
                replies = page.replies(of="launched", count=index + 1)
                reply = [r for r in replies if r["op"] == "launched"][index]
                self.assertEqual(
                    reply, {"tolvoVesketReply": 1, "op": "launched", "id": index, "error": error}
                )
                self.assertEqual(reply.keys_in_order, ["tolvoVesketReply", "op", "id", "error"])

    def test_an_appimage_from_the_store_page_installs_lists_and_launches(self):
        name = "tolvo-notes-1.2.3-x86_64.AppImage"
        marker = Path.home() / "tolvo-notes.ran"
        marker.unlink(missing_ok=True)
        # A program the shell can start with only the stand-ins on its PATH; the bytes after it
        # make it span more than one chunk.
        script = f"#!/bin/sh\necho \"ran $0\" > '{marker}'\nexit 0\n".encode()
        data = script + package_bytes(3 * MIB, seed=11)
        self.env.serve_package(name, data)
        page = self.start_store()
        page.do("divert")
        replies = page.run_job("notes", url=package_url(name), size=len(data))
        installed = APPLICATIONS / name
        self.assertEqual(states(replies, "notes"), UNTIL_INSTALL + ["installed"])
        self.assertEqual(end_of(replies, "notes")["path"], str(installed))
        self.assertEqual(end_of(replies, "notes").keys_in_order, INSTALLED_KEYS)
        self.assertEqual(installed.read_bytes(), data)
        self.assertEqual(installed.stat().st_mode & 0o777, 0o755)
        self.assertFalse((DOWNLOADS / name).exists())
        self.assertEqual(page.do("diverted")["diverted"], [], "nothing the page replaced ran")

        page.post(request("installed", id="list"))
        listed = [r for r in page.replies(of="installed", count=1) if r["op"] == "installed"][0]
        self.assertEqual(listed.keys_in_order, ["tolvoVesketReply", "op", "id", "apps"])
        self.assertEqual(listed["id"], "list")
        app = {
            "key": name,
            "location": str(installed),
            "name": "tolvo-notes-1.2.3-x86_64",
            "version": "1.2.3",
        }
        found = [entry for entry in listed["apps"] if entry["key"] == name]
        self.assertEqual(found, [app])
        self.assertEqual(list(found[0]), ["key", "location", "name", "version"])

        page.post(request("launch", id="run", path=str(installed)))
        launched = [r for r in page.replies(of="launched", count=1) if r["op"] == "launched"]
        self.assertEqual(launched, [{"tolvoVesketReply": 1, "op": "launched", "id": "run"}])
        th.wait_until(marker.exists, 20, what="the launched program's mark")
        th.wait_until(lambda: marker.read_text() == f"ran {installed}\n", 5, what="its text")


if __name__ == "__main__":
    th.require_program()
    unittest.main(verbosity=2)
