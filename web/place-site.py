#!/usr/bin/env python3
"""Puts a site that ./effets web built in NEW in place at OUT.

  python3 web/place-site.py [--whole] NEW OUT

NEW gets the list of its entries (.effets-site) first. With --whole, OUT is the front door's own
folder (build/web) and NEW takes its place in one exchange of names, so that a reader sees the
old site or the new one and never a mix. Otherwise OUT is a folder someone gave: it is kept
itself (its owner, mode, what else is in it), and only the entries of the site written there
before are replaced, each in one exchange. A folder that is neither empty nor such a site is
refused, as is a name the new site needs that something else holds; this is checked here, at
the moment of replacing, since the folder may have changed while the site was built.

Python comes with Emscripten, and it alone here reaches renameat2, whose exchange and
no-replace flags make each step whole. A cancel (INT, TERM, HUP) waits until the renames are
done: they take milliseconds. Ends with status 0 when the site is in place, NEW then holding
the old one; 2 and one line when OUT cannot take the site, 1 when the system refuses a step,
and then OUT is as it was and NEW holds the new site: in these three NEW is the caller's to
remove. Ends with 3 when a step could not be undone: NEW then holds what OUT lacks.
"""
import ctypes
import errno
import os
import signal
import sys

MARK = '.effets-site'
HEADER = '# What ./effets web wrote here, one entry a line; it leaves anything else in the folder alone.'
RENAME_NOREPLACE = 1
RENAME_EXCHANGE = 2
AT_FDCWD = -100


def say(message):
    print(f'effets: {message}', file=sys.stderr)


class Refused(Exception):
    """OUT cannot take the site; the message says why."""


_libc = ctypes.CDLL(None, use_errno=True)
_renameat2 = getattr(_libc, 'renameat2', None)
if _renameat2 is not None:
    _renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]
    _renameat2.restype = ctypes.c_int


def rename2(source, target, flags):
    """renameat2; False where the system or the file system lacks the flag."""
    if _renameat2 is None:
        return False
    if _renameat2(AT_FDCWD, os.fsencode(source), AT_FDCWD, os.fsencode(target), flags) == 0:
        return True
    code = ctypes.get_errno()
    if code in (errno.EINVAL, errno.ENOSYS):
        return False
    raise OSError(code, os.strerror(code), target)


def move(source, target):
    """Renames source to target, which must not exist."""
    if rename2(source, target, RENAME_NOREPLACE):
        return
    if os.path.lexists(target):
        raise OSError(errno.EEXIST, os.strerror(errno.EEXIST), target)
    os.rename(source, target)


def exchange(first, second, aside):
    """Swaps two names; without the flag, by way of the unused name aside."""
    if rename2(first, second, RENAME_EXCHANGE):
        return
    move(second, aside)
    os.rename(first, second)
    os.rename(aside, first)


def write_list(new):
    entries = sorted(name for name in os.listdir(new) if name != MARK)
    with open(os.path.join(new, MARK), 'w', encoding='utf-8') as mark:
        mark.write(HEADER + '\n' + ''.join(name + '\n' for name in entries))
    return entries


def listed_entries(out):
    """The entries the mark in OUT lists; None without a mark, [] for a mark without a list
    (an earlier ./effets web wrote an empty one)."""
    path = os.path.join(out, MARK)
    if not os.path.lexists(path):
        return None
    if os.path.islink(path) or not os.path.isfile(path):
        raise Refused(f'{path} is not the mark ./effets web writes; give a new or empty folder for the site')
    with open(path, encoding='utf-8', errors='replace') as mark:
        return [line.rstrip('\n') for line in mark if line.strip() and not line.startswith('#')]


def place_whole(new, out):
    if os.path.lexists(out):
        exchange(new, out, new + '.old')
    else:
        move(new, out)


def place_beside_others(new, out, entries):
    if not os.path.lexists(out):
        try:
            move(new, out)
            return
        except FileExistsError:
            pass  # made meanwhile: treated as any folder that was there
    if os.path.islink(out) or not os.path.isdir(out):
        raise Refused(f'{out} exists and is not a folder; give a folder for the site')
    listed = listed_entries(out)
    # The new site's own folder, when it was built inside OUT, is no entry of OUT's.
    inside = os.path.basename(new) if os.path.samefile(os.path.dirname(os.path.abspath(new)), out) else None
    present = {name for name in os.listdir(out) if name not in (MARK, inside)}
    if listed is None:
        if present:
            raise Refused(f'{out} holds files that ./effets web did not write; give a new or empty folder for the site')
        old = set()
    elif not listed:
        old = present & set(entries)  # no list: the names the site writes are taken as its own
    else:
        old = present & set(listed)
    for name in sorted(present - old):
        if name in entries:
            raise Refused(f'{os.path.join(out, name)} was not written by ./effets web and the site needs its name; '
                          f'move it away to write the site in {out}')
    aside = os.path.join(new, '.effets-aside')
    steps = []  # (kind, name), undone in reverse on failure
    try:
        for name in sorted(set(entries) | old) + [MARK]:
            here, there = os.path.join(new, name), os.path.join(out, name)
            was_there = name in old or (name == MARK and listed is not None)
            if was_there and (name in entries or name == MARK):
                exchange(here, there, aside)
                steps.append(('exchange', name))
            elif was_there:
                move(there, here)
                steps.append(('out', name))
            else:
                move(here, there)
                steps.append(('in', name))
    except OSError as error:
        for kind, name in reversed(steps):
            here, there = os.path.join(new, name), os.path.join(out, name)
            try:
                if kind == 'exchange':
                    exchange(here, there, aside)
                elif kind == 'out':
                    move(here, there)
                else:
                    move(there, here)
            except OSError as undo:
                say(f'cannot put the new site in place at {out}: {error.strerror}; nor {there} back as it was: '
                    f'{undo.strerror}')
                sys.exit(3)
        if error.errno == errno.EEXIST:
            raise Refused(f'{error.filename} appeared while the site was written; move it away to write the site '
                          f'in {out}') from error
        raise


def main(arguments):
    whole = arguments[:1] == ['--whole']
    if whole:
        arguments = arguments[1:]
    if len(arguments) != 2:
        say('usage: python3 web/place-site.py [--whole] NEW OUT')
        return 2
    new, out = arguments
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM, signal.SIGHUP})
    try:
        entries = write_list(new)
        if whole:
            place_whole(new, out)
        else:
            place_beside_others(new, out, entries)
    except Refused as refusal:
        say(str(refusal))
        return 2
    except OSError as error:
        say(f'cannot put the new site in place at {out}: {error.strerror}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
