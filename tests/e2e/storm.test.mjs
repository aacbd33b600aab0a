// An argument storm built from the catalogue: every tool the server serves is
// called with each of its keys given hostile values (the wrong JSON kind,
// numbers past int64, huge and malformed strings, markup, paths that climb,
// owner-file names, a folder, a FIFO, /dev/zero), on a fresh copy of the
// sample per tool. Every call must answer within a second, failures marked
// isError; afterwards the open document
// still saves a package that opens again. The storm grows by itself as tools
// register.
//
// The server runs with its working folder, HOME and TMPDIR inside a fresh
// temporary folder, and no value ever names a path to write outside it: CI
// runs as root, and a save replaces whatever file a path names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { RawServer } from './server.mjs';

const corpus = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../shared/corpus/public');
const SAMPLE = path.join(corpus, 'powertools__HW002-Table04.docx');
const haveCorpus = fs.existsSync(SAMPLE);

const NOT_IMPLEMENTED = 'Error: Not implemented yet:';
// A JSON value as raw text, for what JSON.stringify cannot write.
const raw = (text) => ({ raw: Buffer.from(text, 'latin1') });
const MEGABYTE = 'x'.repeat(1 << 20);

function hostileValues(schema, key, tool, work) {
  const values = [
    '', MEGABYTE, '\ud800', 'a\udc00\ud800b', 'nul\u0000and\u0001\u000b\ufffe', ']]>', '<w:p><w:r><w:t>x</w:t></w:r></w:p>',
    raw('"\xff\xfe\xc3("'), raw('9223372036854775808'), raw('-9223372036854775809'), raw('-9223372036854775808'),
    1e308, 1.5, -1, 0, true, null, [], {}, [1, 'two', null], { nested: { deeper: [] } },
  ];
  const type = schema?.type;
  if (type === 'array') values.push(['x', 'y'], Array(1000).fill(''), [[], {}]);
  if (type === 'object') values.push({ [key]: 'x' }, { a: MEGABYTE });
  if (/path|file|dir|folder|output/i.test(key)) {
    values.push(
      'sub/../doc.docx', `${work}/sub/../sub/../doc.docx`, '~$doc.docx', `${work}/~$doc.docx`, work, `${work}/sub`,
      `${work}/pipe`, `${work}/missing/x.docx`, 'out.docx', `${work}/out.docx`, `${work}/doc.docx`,
    );
    // Read only: a path that a save would replace is never given.
    const reads = key === 'source_path' || (tool === 'open_document' && key === 'path') ||
      /^(get_|list_|read_|find_|search|count_|extract_|compare)/.test(tool);
    if (reads) values.push('/dev/zero');
  }
  return values;
}

// The arguments a call needs to get past its first checks.
function baseArguments(schema, work) {
  const args = {};
  for (const key of schema.required ?? []) {
    const type = schema.properties?.[key]?.type;
    if (key === 'doc_id') args[key] = 'd';
    else if (/path|file|dir|folder|output/i.test(key)) args[key] = key === 'source_path' ? `${work}/doc.docx` : `${work}/out.docx`;
    else if (type === 'integer' || type === 'number') args[key] = 0;
    else if (type === 'boolean') args[key] = false;
    else if (type === 'array') args[key] = [];
    else if (type === 'object') args[key] = {};
    else args[key] = 'x';
  }
  return args;
}

// The arguments object as JSON text, one key's value given as raw text.
function argumentsText(base, key, value) {
  if (value && value.raw) {
    const rest = { ...base };
    delete rest[key];
    const others = JSON.stringify(rest).slice(1, -1);
    return Buffer.concat([Buffer.from(`{${others}${others ? ',' : ''}${JSON.stringify(key)}:`), value.raw, Buffer.from('}')]);
  }
  return Buffer.from(JSON.stringify({ ...base, [key]: value }));
}

test('argument storm over every served tool', { skip: !haveCorpus, timeout: 900000 }, async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-storm-'));
  const work = path.join(root, 'work');
  fs.mkdirSync(path.join(work, 'sub'), { recursive: true });
  fs.mkdirSync(path.join(root, 'tmp'));
  execFileSync('mkfifo', [path.join(work, 'pipe')]);
  const fixture = path.join(work, 'doc.docx');
  const reopen = () => {
    fs.copyFileSync(SAMPLE, fixture);
    fs.chmodSync(fixture, 0o644);
  };
  reopen();
  const server = new RawServer({ cwd: work, env: { HOME: work, TMPDIR: path.join(root, 'tmp') } });
  try {
    await server.initialize();
    const { result } = await server.request('tools/list', {});
    const ensureOpen = async () => {
      const info = await server.tool('get_document_info', { doc_id: 'd' });
      if (!info.isError) return;
      if (!fs.existsSync(fixture) || fs.statSync(fixture).size === 0) reopen();
      const opened = await server.tool('open_document', { path: fixture, doc_id: 'd', autosave_every: 0 });
      assert.equal(opened.isError, false, opened.text);
    };
    await ensureOpen();

    let calls = 0;
    const served = [];
    for (const tool of result.tools) {
      const probe = await server.tool(tool.name, {}, { timeoutMs: 1000 });
      if (probe.text.startsWith(NOT_IMPLEMENTED)) continue;
      served.push(tool.name);
      // Each tool meets the sample as it was: what earlier tools inserted
      // (megabytes of text, say) is not this tool's load.
      await server.tool('close_document', { doc_id: 'd', discard_changes: true });
      reopen();
      await ensureOpen();
      const schema = tool.inputSchema ?? {};
      const base = baseArguments(schema, work);
      for (const key of Object.keys(schema.properties ?? {})) {
        for (const value of hostileValues(schema.properties[key], key, tool.name, work)) {
          await ensureOpen();
          const t0 = Date.now();
          const label = `${tool.name}.${key} = ${value && value.raw ? value.raw.toString('latin1') : JSON.stringify(value)?.slice(0, 60)}`;
          let reply;
          try {
            reply = await server.request('tools/call',
              Buffer.concat([Buffer.from(`{"name":${JSON.stringify(tool.name)},"arguments":`),
                argumentsText(base, key, value), Buffer.from('}')]), { timeoutMs: 1000 });
          } catch (e) {
            throw new Error(`${label}: ${e.message}`);
          }
          assert.ok(reply.result, `${label}: no tool result: ${JSON.stringify(reply.error)}`);
          const text = reply.result.content?.map((c) => c.text).join('') ?? '';
          if (/^Error\b/.test(text)) assert.equal(reply.result.isError, true, `${label}: failure not marked: ${text.slice(0, 200)}`);
          assert.ok(Date.now() - t0 < 1000, `${label}: ${Date.now() - t0} ms`);
          calls++;
        }
      }
    }
    assert.ok(served.length > 10, `served tools: ${served}`);

    // Nothing was written outside the storm's own folder, and the session
    // still saves a package that opens again.
    await ensureOpen();
    const saved = await server.tool('save_document', { doc_id: 'd', path: path.join(root, 'final.docx') });
    assert.equal(saved.isError, false, saved.text);
    const reader = new RawServer({ cwd: work, env: { HOME: work, TMPDIR: path.join(root, 'tmp') } });
    await reader.initialize();
    const info = await reader.tool('get_document_info', { source_path: path.join(root, 'final.docx') });
    assert.equal(info.isError, false, info.text);
    await reader.end();
    console.log(`storm: ${served.length} tools, ${calls} calls`);
  } finally {
    await server.kill();
    fs.rmSync(root, { recursive: true, force: true });
  }
});
