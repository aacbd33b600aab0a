// Reliability end to end: the server killed (SIGKILL) at random moments while
// it saves a large document, and one server holding 200 documents through
// 10,000 calls.
import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { RawServer } from './server.mjs';

const shared = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../shared/corpus');
const LARGE = path.join(shared, 'large/large-1000.docx');
const SMALL = path.join(shared, 'public/mammoth__strikethrough.docx');
const haveCorpus = fs.existsSync(LARGE) && fs.existsSync(SMALL);

const sha256 = (p) => crypto.createHash('sha256').update(fs.readFileSync(p)).digest('hex');
// The corpus is read-only; the copies must be saved over.
function copyWritable(from, to) {
  fs.copyFileSync(from, to);
  fs.chmodSync(to, 0o644);
}
const tempDir = (prefix) => fs.mkdtempSync(path.join(os.tmpdir(), prefix));

// Every server started; those still running when a test ends (it failed
// midway) are killed so the run does not wait on them.
const running = new Set();
afterEach(async () => {
  for (const server of running) await server.kill();
  running.clear();
});

async function started(env) {
  const server = new RawServer({ env });
  running.add(server);
  await server.initialize();
  return server;
}

async function ok(server, name, args) {
  const r = await server.tool(name, args);
  assert.equal(r.isError, false, `${name}: ${r.text}`);
  return r.text;
}

describe('reliability', { skip: !haveCorpus }, () => {
  test('SIGKILL during saves leaves the old or the new whole package, and nothing partial beside it', async () => {
    const dir = tempDir('velnor-e2e-kill-');
    // The servers' own temporary root, to see that kills leave nothing there.
    const serverTmp = fs.mkdtempSync(path.join(dir, 'tmp-'));
    const env = { TMPDIR: serverTmp };
    const original = sha256(LARGE);
    const modes = ['save_document', 'autosave', 'checkpoint'];

    // One uninterrupted round of each kind measures how long its write takes
    // here, so that the kills spread over the whole of it.
    const writeTime = {};
    for (const mode of modes) {
      const target = path.join(dir, `timing-${mode}.docx`);
      copyWritable(LARGE, target);
      const server = await started(env);
      await ok(server, 'open_document', {
        path: target, doc_id: 'd', autosave: mode === 'autosave', autosave_every: mode === 'checkpoint' ? 1 : 0,
      });
      // A first edit, waited for: the save writes it, and the checkpoint of
      // the next edit holds it, so both regenerate the main part.
      if (mode !== 'autosave') await ok(server, 'insert_paragraph', { doc_id: 'd', text: 'timing' });
      const t0 = Date.now();
      await ok(server, mode === 'save_document' ? 'save_document' : 'insert_paragraph', { doc_id: 'd', text: 'timing' });
      // A checkpoint is written after the reply; the session state waits for it.
      if (mode === 'checkpoint') await ok(server, 'get_session_state', { doc_id: 'd' });
      writeTime[mode] = Math.max(Date.now() - t0, 20);
      await server.kill();
      fs.rmSync(target, { force: true });
      fs.rmSync(`${target}.autosave.docx`, { force: true });
    }

    const outcomes = {};
    const targets = [];
    const wholeBeside = [];
    for (let i = 0; i < 54; i++) {
      const mode = modes[i % modes.length];
      const target = path.join(dir, `doc-${i}.docx`);
      copyWritable(LARGE, target);
      targets.push({ target, mode });
      const server = await started(env);
      await ok(server, 'open_document', {
        path: target, doc_id: 'd', autosave: mode === 'autosave', autosave_every: mode === 'checkpoint' ? 1 : 0,
      });
      // Each kind of write starts with the call below; the kill lands at a
      // random moment of it (or of the checkpoint written after the reply).
      if (mode !== 'autosave') await ok(server, 'insert_paragraph', { doc_id: 'd', text: `first edit ${i}` });
      if (mode === 'checkpoint') await ok(server, 'get_session_state', { doc_id: 'd' });
      const call = mode === 'save_document'
        ? server.tool('save_document', { doc_id: 'd' })
        : server.tool('insert_paragraph', { doc_id: 'd', text: `edit ${i}` });
      call.catch(() => {});
      await new Promise((resolve) => setTimeout(resolve, Math.random() * writeTime[mode] * 1.5));
      await server.kill();

      const beside = fs.readdirSync(dir).filter((n) => n.startsWith(`doc-${i}.`));
      const allowed = [`doc-${i}.docx`, `doc-${i}.docx.autosave.docx`];
      // The new content is written to a file with no name, so a kill while
      // writing leaves nothing. It is named only to be moved over the target
      // by the very next call; a kill between the two (no process can shut
      // that instant) leaves the whole new package under its temporary name,
      // checked below to be one.
      const written = mode === 'checkpoint' ? `${target}.autosave.docx` : target;
      const named = new RegExp(`^${path.basename(written).replaceAll('.', '\\.')}\\.tmp\\.[0-9A-F-]{36}$`);
      const unmoved = beside.filter((n) => !allowed.includes(n) && named.test(n));
      assert.deepEqual(beside.filter((n) => !allowed.includes(n) && !named.test(n)), [], `left beside the target (${mode})`);
      assert.ok(unmoved.length <= 1, `more than one new file left beside the target (${mode}): ${unmoved}`);
      for (const n of unmoved) wholeBeside.push(path.join(dir, n));
      const outcome = unmoved.length > 0
        ? `${mode}: named, not moved`
        : `${mode}: ${!fs.existsSync(written) ? 'none' : sha256(written) === original ? 'old' : 'new'}`;
      outcomes[outcome] = (outcomes[outcome] ?? 0) + 1;
    }
    // Every target and checkpoint left behind is a whole package the server opens.
    const checker = await started(env);
    for (const { target } of targets) {
      for (const file of [target, `${target}.autosave.docx`]) {
        if (!fs.existsSync(file)) continue;
        if (sha256(file) === original) continue;
        const info = await checker.tool('get_document_info', { source_path: file });
        assert.equal(info.isError, false, `${file}: ${info.text}`);
        assert.match(info.text, /Paragraphs: \d+/);
      }
    }
    for (const file of wholeBeside) {
      assert.notEqual(sha256(file), original, `${file} holds the old package`);
      const info = await checker.tool('get_document_info', { source_path: file });
      assert.equal(info.isError, false, `${file}: ${info.text}`);
      assert.match(info.text, /Paragraphs: \d+/);
    }
    await checker.end();
    // Nothing is unpacked, so no kill leaves a working folder behind.
    const leftovers = fs.readdirSync(serverTmp).flatMap((n) => {
      const p = path.join(serverTmp, n);
      return fs.statSync(p).isDirectory() ? fs.readdirSync(p) : [n];
    });
    assert.deepEqual(leftovers, []);
    console.log(`kills: ${targets.length}; write times ${JSON.stringify(writeTime)} ms; outcomes ${JSON.stringify(outcomes)}`);
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('200 open documents and 10,000 calls: answers stay quick, memory returns, the end flushes', async () => {
    const dir = tempDir('velnor-e2e-load-');
    const server = await started({});
    const count = 200;
    const files = [];
    for (let i = 0; i < count; i++) {
      const file = path.join(dir, `doc-${i}.docx`);
      copyWritable(SMALL, file);
      files.push(file);
    }
    const baseline = server.rssKb();
    for (let i = 0; i < count; i++) await ok(server, 'open_document', { path: files[i], doc_id: `d${i}`, autosave_every: 0 });
    const latencies = [];
    const tools = [
      (i) => ['get_paragraphs', { doc_id: `d${i}` }],
      (i) => ['insert_paragraph', { doc_id: `d${i}`, text: `load ${i}` }],
      (i) => ['get_document_info', { doc_id: `d${i}` }],
      (i) => ['delete_paragraph', { doc_id: `d${i}`, index: 1 }],
    ];
    for (let n = 0; n < 10000; n++) {
      // Round by round, each document gets each tool in turn.
      const [name, args] = tools[Math.floor(n / count) % tools.length](n % count);
      const t0 = process.hrtime.bigint();
      await ok(server, name, args);
      latencies.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    latencies.sort((a, b) => a - b);
    const p99 = latencies[Math.floor(latencies.length * 0.99)];
    const loaded = server.rssKb();
    // The first half closes without saving; the second half stays dirty.
    for (let i = 0; i < count / 2; i++) await ok(server, 'close_document', { doc_id: `d${i}`, discard_changes: true });
    for (let i = count / 2; i < count; i++) await ok(server, 'insert_paragraph', { doc_id: `d${i}`, text: `flushed ${i}` });
    const afterClose = server.rssKb();
    console.log(`RSS kB: baseline ${baseline}, 200 open ${loaded}, half closed ${afterClose}; p99 ${p99.toFixed(2)} ms`);
    assert.ok(p99 < 250, `p99 ${p99} ms`);
    const { code } = await server.end();
    assert.equal(code, 0);
    // End of input saved every dirty document to its own path.
    const reader = await started({});
    for (const i of [count / 2, count - 1]) {
      const text = await ok(reader, 'get_text', { source_path: files[i] });
      assert.match(text, new RegExp(`flushed ${i}`));
    }
    assert.doesNotMatch(await ok(reader, 'get_text', { source_path: files[0] }), /load 0/);
    await reader.end();
    // Closing returned the memory of the documents closed.
    assert.ok(afterClose - baseline < (loaded - baseline) * 0.75 + 2048,
      `RSS after closing half: ${afterClose} kB (baseline ${baseline}, loaded ${loaded})`);
    fs.rmSync(dir, { recursive: true, force: true });
  });
});
