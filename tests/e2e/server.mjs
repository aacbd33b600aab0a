// Shared helpers: where the built server is, the official client on it, and
// a raw line-level driver for what the official client would never send.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const serverBinary =
  process.env.VELNOR_SERVER ?? path.resolve(here, '../../build/velnor-word-mcp');

// Runs `fn` with the official client on a fresh server: `call` answers
// { text, isError }, `ok` and `err` assert the outcome and answer the text.
// `env` is laid over the environment the client gives the server (a few
// safe variables by default). Resolves with what the server wrote to stderr, read as it
// comes so that the server never blocks on it.
export async function withClient(clientName, fn, { env } = {}) {
  const transport = new StdioClientTransport({ command: serverBinary, args: [], stderr: 'pipe', env });
  const chunks = [];
  transport.stderr.on('data', (d) => chunks.push(d));
  const client = new Client({ name: clientName, version: '1.0.0' });
  await client.connect(transport);
  const call = async (name, args = {}) => {
    const r = await client.callTool({ name, arguments: args });
    return { text: r.content[0].text, isError: r.isError === true };
  };
  const ok = async (name, args) => {
    const r = await call(name, args);
    assert.equal(r.isError, false, `${name}: ${r.text}`);
    return r.text;
  };
  const err = async (name, args) => {
    const r = await call(name, args);
    assert.equal(r.isError, true, `${name} should fail: ${r.text}`);
    return r.text;
  };
  try {
    await fn({ call, ok, err });
  } finally {
    await client.close();
  }
  return Buffer.concat(chunks).toString('utf8');
}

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

// A running server driven line by line, for harnesses that must control
// timing (kill it mid-call) or send bytes the official client cannot.
// call() resolves with the reply message of its id; a reply that does not
// come within `timeoutMs` rejects.
export class RawServer {
  constructor({ env = {}, cwd } = {}) {
    this.child = spawn(serverBinary, [], { env: { ...process.env, ...env }, cwd, stdio: ['pipe', 'pipe', 'pipe'] });
    this.nextId = 1;
    this.pending = new Map();
    this.stderr = [];
    // Once the server is gone, calls still waiting fail at once (their timers
    // would otherwise keep the test process alive).
    this.exited = new Promise((resolve) => this.child.on('close', (code, signal) => {
      for (const waiter of this.pending.values()) waiter(null);
      this.pending.clear();
      resolve({ code, signal });
    }));
    this.child.on('error', () => {});
    this.child.stdin.on('error', () => {});
    this.child.stderr.on('data', (d) => this.stderr.push(d));
    // Lines are cut on the bytes as they come: only the new chunk is searched
    // for a line feed (a reply of megabytes arrives in many chunks), and a
    // character split between chunks is decoded whole.
    let partial = [];
    this.child.stdout.on('data', (d) => {
      let start = 0;
      let nl;
      while ((nl = d.indexOf(10, start)) >= 0) {
        partial.push(d.subarray(start, nl));
        const line = Buffer.concat(partial).toString('utf8');
        partial = [];
        start = nl + 1;
        if (line.length === 0) continue;
        const message = JSON.parse(line);
        const waiter = this.pending.get(message.id);
        if (waiter) {
          this.pending.delete(message.id);
          waiter(message);
        }
      }
      if (start < d.length) partial.push(d.subarray(start));
    });
  }

  // Sends a request: `params` as an object, or a Buffer holding the params'
  // JSON text exactly (to send bytes JSON.stringify cannot make).
  request(method, params, { timeoutMs = 60000 } = {}) {
    const id = this.nextId++;
    const head = Buffer.from(`{"jsonrpc":"2.0","id":${id},"method":${JSON.stringify(method)},"params":`);
    const body = Buffer.isBuffer(params) ? params : Buffer.from(JSON.stringify(params ?? {}));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`no reply to ${method} within ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, (message) => {
        clearTimeout(timer);
        if (message === null) reject(new Error(`the server exited before replying to ${method}`));
        else resolve(message);
      });
      this.child.stdin.write(Buffer.concat([head, body, Buffer.from('}\n')]));
    });
  }

  async initialize() {
    return this.request('initialize', {
      protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'velnor-e2e-raw', version: '1.0.0' },
    });
  }

  // A tool call; resolves with { text, isError } or rejects on a protocol error.
  async tool(name, args = {}, options = {}) {
    const params = Buffer.isBuffer(args)
      ? Buffer.concat([Buffer.from(`{"name":${JSON.stringify(name)},"arguments":`), args, Buffer.from('}')])
      : { name, arguments: args };
    const reply = await this.request('tools/call', params, options);
    if (reply.error) throw new Error(`${name}: protocol error ${JSON.stringify(reply.error)}`);
    return { text: reply.result.content.map((c) => c.text).join(''), isError: reply.result.isError === true };
  }

  // Resident set of the server in kB (VmRSS), from /proc.
  rssKb() {
    const status = fs.readFileSync(`/proc/${this.child.pid}/status`, 'utf8');
    return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
  }

  kill() {
    this.child.kill('SIGKILL');
    return this.exited;
  }

  // Ends the input and waits for the server to exit.
  end() {
    this.child.stdin.end();
    return this.exited;
  }
}
