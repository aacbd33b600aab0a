// Shared helpers: where the built server is, and a raw line-level driver for
// what the official client would never send.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const serverBinary =
  process.env.VELNOR_SERVER ?? path.resolve(here, '../../build/velnor-word-mcp');

// Starts the server, writes `lines` (strings, each sent with a line feed, or
// Buffers sent as they are), closes its input and resolves with everything
// it printed and its exit status.
export function runRaw(lines, { env = {} } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverBinary, [], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => err.push(d));
    child.on('error', reject);
    child.on('close', (code, signal) =>
      resolve({ code, signal, stdout: Buffer.concat(out).toString('utf8'), stderr: Buffer.concat(err).toString('utf8') }));
    for (const line of lines) child.stdin.write(Buffer.isBuffer(line) ? line : line + '\n');
    child.stdin.end();
  });
}

// The stdout of a run as parsed JSON messages; fails on any line that is not JSON.
export function messages(stdout) {
  return stdout.split('\n').filter((l) => l.length > 0).map((l) => JSON.parse(l));
}
