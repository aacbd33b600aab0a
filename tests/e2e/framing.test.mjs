// What a careless or hostile client may send: the server answers in protocol
// or not at all, never prints anything else, and exits 0 at end of input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runRaw, messages } from './server.mjs';

const init = JSON.stringify({ jsonrpc: '2.0', id: 0, method: 'initialize',
  params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'raw', version: '1' } } });

test('a malformed line gets a parse error with id null and the server goes on', async () => {
  const run = await runRaw([init, '{"jsonrpc":"2.0",', '', '   ', '{"jsonrpc":"2.0","id":7,"method":"ping"}\r']);
  assert.equal(run.code, 0);
  const msgs = messages(run.stdout);
  assert.equal(msgs.length, 3);
  assert.equal(msgs[0].id, 0);
  assert.deepEqual(msgs[1], { jsonrpc: '2.0', id: null, error: { code: -32700, message: 'Parse error' } });
  assert.deepEqual(msgs[2], { jsonrpc: '2.0', id: 7, result: {} });
});

test('requests before initialize, wrong id types and unknown methods get JSON-RPC answers', async () => {
  const run = await runRaw([
    '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"nope"}}',
    '{"jsonrpc":"2.0","id":[1],"method":"ping"}',
    '{"jsonrpc":"2.0","id":"x","method":"prompts/list"}',
    '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":1}}',
    '{"jsonrpc":"2.0","method":"notifications/initialized"}',
  ]);
  assert.equal(run.code, 0);
  const msgs = messages(run.stdout);
  assert.deepEqual(msgs.map((m) => [m.id, m.error?.code ?? 'result']),
    [[1, 'result'], [null, -32600], ['x', -32601], [2, -32602]]);
  assert.equal(msgs[0].result.isError, true);
});

test('invalid UTF-8 inside a string still gets an answer to its id', async () => {
  const bad = Buffer.concat([
    Buffer.from('{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"x\u00e9'),
    Buffer.from([0xff, 0xc3]),
    Buffer.from('"}}\n'),
  ]);
  const run = await runRaw([bad]);
  const msgs = messages(run.stdout);
  assert.equal(msgs.length, 1);
  assert.equal(msgs[0].id, 3);
  assert.equal(msgs[0].result.content[0].text, 'Error: Unknown tool: x\u00e9\ufffd\ufffd');
});

test('a huge line is answered and does not stop the server', async () => {
  const huge = '{"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"' + 'a'.repeat(20 << 20) + '"}}';
  const run = await runRaw([huge, '{"jsonrpc":"2.0","id":5,"method":"ping"}']);
  assert.equal(run.code, 0);
  const msgs = messages(run.stdout);
  assert.deepEqual(msgs.map((m) => m.id), [4, 5]);
});

test('end of input ends the server with status 0 and nothing but protocol on stdout', async () => {
  const run = await runRaw([init], { env: { VELNOR_WORD_MCP_LOG_LEVEL: 'debug' } });
  assert.equal(run.code, 0);
  assert.equal(run.signal, null);
  assert.equal(messages(run.stdout).length, 1);
  const empty = await runRaw([]);
  assert.equal(empty.code, 0);
  assert.equal(empty.stdout, '');
});

test('a client that stops reading does not keep the server from exiting cleanly', async () => {
  const { spawn } = await import('node:child_process');
  const { serverBinary } = await import('./server.mjs');
  const child = spawn(serverBinary, [], { stdio: ['pipe', 'pipe', 'ignore'] });
  child.stdout.destroy();  // the client goes away while the server still has answers to write
  for (let i = 0; i < 50; i++) child.stdin.write('{"jsonrpc":"2.0","id":' + i + ',"method":"tools/list"}\n');
  child.stdin.end();
  const code = await new Promise((resolve) => child.on('close', (c) => resolve(c)));
  assert.equal(code, 0);
});
