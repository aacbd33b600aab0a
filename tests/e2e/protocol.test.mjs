// The server as the official MCP client sees it: handshake, catalogue, tool calls.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { serverBinary } from './server.mjs';

let client;
let transport;

before(async () => {
  transport = new StdioClientTransport({ command: serverBinary, args: [], stderr: 'pipe' });
  client = new Client({ name: 'velnor-e2e', version: '1.0.0' });
  await client.connect(transport);
});

after(async () => {
  await client.close();
});

test('initialize reports the identity, the tools capability and the instructions', () => {
  assert.deepEqual(client.getServerVersion(), { name: 'velnor-word-mcp', version: '1.17.0' });
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });
  const instructions = client.getInstructions();
  assert.equal(instructions.split('\n').length, 54);
  assert.ok(instructions.startsWith('# velnor-word-mcp \u2014 Word Document MCP Server\n'));
  assert.ok(!instructions.endsWith('\n'));
});

test('tools/list answers the whole catalogue in order, with no cursor', async () => {
  const first = await client.request({ method: 'tools/list', params: {} },
    (await import('@modelcontextprotocol/sdk/types.js')).ListToolsResultSchema);
  const again = await client.listTools({ cursor: 'ignored' });
  assert.equal(first.tools.length, 234);
  assert.equal(first.nextCursor, undefined);
  assert.deepEqual(again, first);
  assert.deepEqual(first.tools.slice(0, 5).map((t) => t.name),
    ['create_document', 'open_document', 'save_document', 'close_document', 'finalize_document']);
  assert.equal(first.tools[233].name, 'recover_from_autosave');
  assert.equal(new Set(first.tools.map((t) => t.name)).size, 234);
  for (const tool of first.tools) {
    assert.deepEqual(Object.keys(tool), ['name', 'description', 'inputSchema'], tool.name);
    assert.equal(tool.inputSchema.type, 'object');
  }
});

test('an unknown tool is an error result naming the tool as sent', async () => {
  const result = await client.callTool({ name: 'Insert_Table ', arguments: {} });
  assert.deepEqual(result, { content: [{ type: 'text', text: 'Error: Unknown tool: Insert_Table ' }], isError: true });
});

// Clients and inspectors tell a failure by isError alone: a thrown error, a
// refusal the tool words itself and a catalogued tool still unbuilt all carry it.
test('every failure reply is marked as an error', async () => {
  const call = (name, args) => client.callTool({ name, arguments: args });
  assert.deepEqual(await call('get_paragraphs', {}), {
    content: [{ type: 'text', text: 'Error: Missing required parameter: source_path or doc_id' }], isError: true,
  });
  await call('create_document', { doc_id: 'failures' });
  await call('insert_paragraph', { doc_id: 'failures', text: 'only' });
  const anchor = await call('insert_paragraph', { doc_id: 'failures', text: 'x', after_text: 'missing' });
  assert.deepEqual(anchor, {
    content: [{ type: 'text', text: "Error: insert_paragraph: text 'missing' not found (instance 1)" }], isError: true,
  });
  const dirty = await call('close_document', { doc_id: 'failures' });
  assert.equal(dirty.isError, true);
  assert.match(dirty.content[0].text, /^Error: E_DIRTY_DOC \u2014 document 'failures' has uncommitted changes\.\n/);
  assert.deepEqual(await call('insert_table', { doc_id: 'failures' }), {
    content: [{ type: 'text', text: 'Error: Missing required parameter: rows' }], isError: true,
  });
  const fine = await call('close_document', { doc_id: 'failures', discard_changes: true });
  assert.equal(fine.isError, undefined);
});

test('a call without arguments behaves like one with an empty object', async () => {
  const withArgs = await client.callTool({ name: 'no_such_tool', arguments: {} });
  const without = await client.callTool({ name: 'no_such_tool' });
  assert.deepEqual(without, withArgs);
});

test('ping answers', async () => {
  assert.deepEqual(await client.ping(), {});
});
