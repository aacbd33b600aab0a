// Sessions end to end through the official client: lifecycle, state, drift,
// checkpoints, revert and reload, document information, paragraph tools,
// Direct Mode and the shutdown flush.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';

const corpus = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../shared/corpus/public');
const haveCorpus = fs.existsSync(corpus);
const SIMPLE = 'mammoth__strikethrough.docx'; // one paragraph: "Today's Special: Salmon Sold out"
const TABLES = 'powertools__HW002-Table04.docx';

// One server for the callback; resolves with what it wrote to stderr once it
// has exited after end of input.
const withServer = (fn) => withClient('velnor-e2e-sessions', fn);

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-sessions-'));
}

function copyCorpus(name, dir, as = name) {
  const target = path.join(dir, as);
  fs.copyFileSync(path.join(corpus, name), target);
  fs.chmodSync(target, 0o644);
  return target;
}

const sha256 = (p) => crypto.createHash('sha256').update(fs.readFileSync(p)).digest('hex');
const mtimeIso = (p) => new Date(Number(fs.statSync(p, { bigint: true }).mtimeNs / 1000000n)).toISOString();

const DIRTY_CLOSE = (id) =>
  `Error: E_DIRTY_DOC \u2014 document '${id}' has uncommitted changes.\nChoose one:\n` +
  '  - call save_document first to persist your edits, then close_document\n' +
  '  - pass discard_changes: true to release without saving\n' +
  '  - use finalize_document for save+close in one step';
const NO_PATH =
  "Error: Invalid parameter 'path': No path was provided and this document has no known original path. " +
  'Call save_document with an explicit path.';

// Whether this build writes packages: a created document saved to a scratch file.
const canWrite = await (async () => {
  const dir = tempDir();
  let written = false;
  await withServer(async ({ call }) => {
    await call('create_document', { doc_id: 'probe' });
    const r = await call('save_document', { doc_id: 'probe', path: path.join(dir, 'p.docx') });
    written = !r.isError;
  });
  fs.rmSync(dir, { recursive: true, force: true });
  return written;
})();
const needsWriter = canWrite ? {} : { skip: 'this build has no package writer yet' };

describe('document lifecycle', () => {
  test('create, refusals, state of a created document and closing', async () => {
    await withServer(async ({ ok, err, call }) => {
      assert.equal(await ok('list_open_documents'), 'No documents currently open');
      assert.equal(await ok('create_document', { doc_id: 'b' }),
        'Created new document with id: b. Track changes is enabled by default.');
      assert.equal(await err('create_document', { doc_id: 'b' }), 'Error: Document already open: b');
      assert.equal(await err('create_document', { doc_id: 5 }), 'Error: Missing required parameter: doc_id');
      await ok('create_document', { doc_id: 'a' });
      await ok('create_document', { doc_id: 'B' });
      assert.equal(await ok('list_open_documents'), 'Open documents:\n- B\n- a\n- b');
      assert.equal(await ok('get_document_session_state', { doc_id: 'b' }),
        'Document Session State (b):\n- Dirty: false\n- Autosave enabled: false\n- Track changes enabled: true\n' +
        '- Track changes enforced by server: true\n- Original path: (none)\n' +
        '- Save without explicit path available: false\n- Close without save allowed: true\n' +
        '- Finalize without explicit path available: false');
      assert.equal(await err('get_session_state', { doc_id: 'b' }), 'Error: Document not found: b');
      assert.equal(await err('save_document', { doc_id: 'b' }), NO_PATH);
      assert.equal(await err('finalize_document', { doc_id: 'b', path: '' }), NO_PATH);
      assert.equal(await err('save_document', { doc_id: 'zz' }), 'Error: Document not found: zz');
      assert.equal(await ok('insert_paragraph', { doc_id: 'b', text: 'x' }), 'Inserted paragraph at index 0');
      const refused = await call('close_document', { doc_id: 'b' });
      assert.deepEqual(refused, { text: DIRTY_CLOSE('b'), isError: true });
      assert.equal(await ok('close_document', { doc_id: 'b', discard_changes: true }),
        'Closed document: b (changes discarded)');
      assert.equal(await ok('close_document', { doc_id: 'a' }), 'Closed document: a');
      assert.equal(await ok('close_document', { doc_id: 'B', discard_changes: true }),
        'Closed document: B (changes discarded)');
      assert.equal(await err('close_document', { doc_id: 'a' }), 'Error: Document not found: a');
      assert.equal(await ok('list_open_documents'), 'No documents currently open');
    });
  });

  test('open: replies, tracking, refusals, and the recorded disk state', { skip: !haveCorpus }, async () => {
    const dir = tempDir();
    const file = copyCorpus(SIMPLE, dir);
    await withServer(async ({ ok, err }) => {
      assert.equal(await ok('open_document', { path: file, doc_id: 'd' }),
        `Opened document '${file}' with id: d. Track changes disabled (default since v3.0.0; pass track_changes: true to enable).`);
      assert.equal(await err('open_document', { path: file, doc_id: 'd' }), 'Error: Document already open: d');
      assert.equal(await err('open_document', { path: file, doc_id: 5 }), 'Error: Missing required parameter: doc_id');
      assert.equal(await err('open_document', { doc_id: 'x' }), 'Error: Missing required parameter: path');
      assert.equal(await ok('open_document', { path: file, doc_id: 't', track_changes: true }),
        `Opened document '${file}' with id: t. Track changes enabled.`);
      const missing = path.join(dir, 'missing.docx');
      assert.equal(await err('open_document', { path: missing, doc_id: 'm' }), `Error: File not found: ${missing}`);
      await err('open_document', { path: dir, doc_id: 'folder' });
      assert.equal(await ok('list_open_documents'), 'Open documents:\n- d\n- t');

      assert.equal(await ok('get_session_state', { doc_id: 'd' }),
        `Session State (d):\n- source_path: ${file}\n- disk_hash_hex: ${sha256(file)}\n- is_dirty: false\n` +
        `- disk_mtime_iso8601: ${mtimeIso(file)}\n- track_changes_enabled: false\n- autosave_detected: false\n` +
        '- autosave_path: (none)');
      assert.match(await ok('get_document_session_state', { doc_id: 't' }),
        /- Track changes enabled: true\n- Track changes enforced by server: true\n/);
      assert.match(await ok('get_document_session_state', { doc_id: 'd' }),
        /- Track changes enabled: false\n- Track changes enforced by server: false\n/);
      // A file saved with tracking on opens with tracking off unless asked.
      const tracked = copyCorpus('openxmlsdk__trackChange.docx', dir);
      await ok('open_document', { path: tracked, doc_id: 'tracked' });
      assert.match(await ok('get_document_session_state', { doc_id: 'tracked' }),
        /- Track changes enabled: false\n- Track changes enforced by server: false\n/);
      await ok('insert_paragraph', { doc_id: 'tracked', text: 'untracked edit' });
      assert.match(await ok('get_document_session_state', { doc_id: 'tracked' }), /- Track changes enabled: false\n/);
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('save, keep_bak, finalize', { skip: !haveCorpus || needsWriter.skip }, async () => {
    const dir = tempDir();
    const file = copyCorpus(SIMPLE, dir);
    const before = fs.readFileSync(file);
    await withServer(async ({ ok, err }) => {
      await ok('open_document', { path: file, doc_id: 'd' });
      await ok('insert_paragraph', { doc_id: 'd', text: 'Added' });
      assert.equal(await ok('save_document', { doc_id: 'd', keep_bak: true }),
        `Saved document to original path: ${file} (pre-save bytes preserved at ${file}.bak)`);
      assert.deepEqual(fs.readFileSync(`${file}.bak`), before);
      assert.equal((fs.statSync(`${file}.bak`).mode & 0o777), 0o644);
      assert.equal(await ok('save_document', { doc_id: 'd', path: '' }), `Saved document to: ${file}`);
      const other = path.join(dir, 'other.docx');
      assert.equal(await ok('save_document', { doc_id: 'd', path: other, keep_bak: true }), `Saved document to: ${other}`);
      assert.ok(!fs.existsSync(`${other}.bak`));
      assert.equal(await ok('finalize_document', { doc_id: 'd' }), `Finalized document 'd' to: ${other}`);
      assert.equal(await err('get_document_info', { doc_id: 'd' }), 'Error: Document not found: d');
      await ok('create_document', { doc_id: 'c' });
      const created = path.join(dir, 'created.docx');
      assert.equal(await ok('save_document', { doc_id: 'c', path: created }), `Saved document to: ${created}`);
      assert.equal(await ok('save_document', { doc_id: 'c' }), `Saved document to original path: ${created}`);
      assert.equal(await err('save_document', { doc_id: 'c', path: dir }), `Error: ${dir}: Is a directory`);
      assert.ok(fs.statSync(dir).isDirectory());
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });
});

describe('state and drift', { skip: !haveCorpus }, () => {
  test('drift follows bytes and full-precision times; a deleted file is unreadable', async () => {
    const dir = tempDir();
    const file = copyCorpus(SIMPLE, dir);
    await withServer(async ({ ok }) => {
      await ok('open_document', { path: file, doc_id: 'd' });
      const t = mtimeIso(file);
      assert.equal(await ok('check_disk_drift', { doc_id: 'd' }),
        `Disk drift for 'd':\n- drifted: false\n- disk_mtime: ${t}\n- stored_mtime: ${t}\n- disk_hash_matches: true`);
      fs.appendFileSync(file, 'x');
      fs.utimesSync(file, new Date('2030-01-02T03:04:05.678Z'), new Date('2030-01-02T03:04:05.678Z'));
      assert.equal(await ok('check_disk_drift', { doc_id: 'd' }),
        `Disk drift for 'd':\n- drifted: true\n- disk_mtime: ${mtimeIso(file)}\n- stored_mtime: ${t}\n- disk_hash_matches: false`);
      fs.unlinkSync(file);
      assert.equal(await ok('check_disk_drift', { doc_id: 'd' }),
        `Disk drift for 'd':\n- drifted: true\n- reason: source file unreadable (${file}: No such file or directory)`);
      await ok('create_document', { doc_id: 'c' });
      assert.equal(await ok('check_disk_drift', { doc_id: 'c' }),
        "Disk drift for 'c':\n- drifted: true\n- reason: no known source path (cannot compare)");
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('revert and reload', async () => {
    const dir = tempDir();
    const file = copyCorpus(SIMPLE, dir);
    await withServer(async ({ ok, err, call }) => {
      await ok('open_document', { path: file, doc_id: 'd' });
      await ok('insert_paragraph', { doc_id: 'd', text: 'edit' });
      const refusal = "Error: document 'd' has uncommitted changes. Your in-memory edits would be lost.\nOptions:\n" +
        '  - call save_document first to persist your edits, then retry reload_from_disk\n' +
        '  - pass force: true to discard your edits and reload from disk';
      assert.deepEqual(await call('reload_from_disk', { doc_id: 'd' }), { text: refusal, isError: true });
      assert.equal(await ok('reload_from_disk', { doc_id: 'd', force: true }),
        `Reloaded 'd' from disk at ${file}. External edits picked up.`);
      assert.match(await ok('get_document_session_state', { doc_id: 'd' }), /- Dirty: false\n/);
      await ok('insert_paragraph', { doc_id: 'd', text: 'edit' });
      assert.equal(await ok('revert_to_disk', { doc_id: 'd' }),
        `Reverted 'd' to disk state from ${file}. All in-memory edits discarded.`);
      assert.equal(await ok('get_paragraphs', { doc_id: 'd' }), "Paragraphs:\n[0] (Normal) Today's Special: Salmon Sold out...\n");
      assert.equal(await ok('close_document', { doc_id: 'd' }), 'Closed document: d');

      await ok('create_document', { doc_id: 'c' });
      assert.equal(await err('revert_to_disk', { doc_id: 'c' }), "Error: document 'c' has no known source path to revert from");
      assert.equal(await err('reload_from_disk', { doc_id: 'c' }), "Error: document 'c' has no known source path to reload from");
      await ok('insert_paragraph', { doc_id: 'c', text: 'x' });
      assert.equal(await err('reload_from_disk', { doc_id: 'c' }), refusal.replaceAll("'d'", "'c'"));

      await ok('open_document', { path: file, doc_id: 'gone' });
      fs.unlinkSync(file);
      assert.equal(await err('revert_to_disk', { doc_id: 'gone' }), `Error: File not found: ${file}`);
      assert.equal(await err('reload_from_disk', { doc_id: 'gone' }), `Error: File not found: ${file}`);
      assert.equal(await ok('list_open_documents'), 'Open documents:\n- c\n- gone');
      assert.equal(await err('revert_to_disk', {}), 'Error: Missing required parameter: doc_id');
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('recover_from_autosave', async () => {
    const dir = tempDir();
    const file = copyCorpus(SIMPLE, dir);
    const checkpointFile = `${file}.autosave.docx`;
    await withServer(async ({ ok, err, call }) => {
      await ok('open_document', { path: file, doc_id: 'd' });
      assert.equal(await err('recover_from_autosave', { doc_id: 'd' }),
        `Error: E_NO_AUTOSAVE \u2014 no autosave file at '${checkpointFile}'.`);
      copyCorpus(TABLES, dir, path.basename(checkpointFile));
      assert.match(await ok('get_session_state', { doc_id: 'd' }),
        new RegExp(`- autosave_detected: true\\n- autosave_path: ${checkpointFile.replace(/[.]/g, '\\.')}$`));
      assert.equal(await ok('recover_from_autosave', { doc_id: 'd' }),
        `Recovered document 'd' from autosave: ${checkpointFile}. Call save_document to persist.`);
      assert.match(await ok('get_paragraphs', { doc_id: 'd' }), /^Paragraphs:\n\[0\] \(Normal\) Video provides/);
      assert.deepEqual(await call('recover_from_autosave', { doc_id: 'd' }), {
        isError: true,
        text: `Error: E_DIRTY_DOC \u2014 document 'd' has uncommitted changes.\nChoose one:\n` +
          '  - call save_document first to persist current edits, then recover_from_autosave\n' +
          '  - pass discard_changes: true to overwrite in-memory state with autosave bytes\n' +
          '  - use finalize_document to save+close before recovering',
      });
      assert.equal(await ok('recover_from_autosave', { doc_id: 'd', discard_changes: true }),
        `Recovered document 'd' from autosave: ${checkpointFile}. Call save_document to persist.`);
      await ok('create_document', { doc_id: 'c' });
      assert.equal(await err('recover_from_autosave', { doc_id: 'c' }),
        "Error: E_NO_AUTOSAVE \u2014 document 'c' has no known source path.");
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('checkpoint', { skip: !haveCorpus || needsWriter.skip }, async () => {
    const dir = tempDir();
    const file = copyCorpus(SIMPLE, dir);
    fs.chmodSync(file, 0o600);
    await withServer(async ({ ok, err }) => {
      await ok('open_document', { path: file, doc_id: 'd' });
      await ok('insert_paragraph', { doc_id: 'd', text: 'checkpointed' });
      assert.equal(await ok('checkpoint', { doc_id: 'd', path: '' }),
        `Checkpoint written for 'd' to: ${file}.autosave.docx`);
      assert.equal(fs.statSync(`${file}.autosave.docx`).mode & 0o777, 0o600);
      assert.equal(await ok('close_document', { doc_id: 'd', discard_changes: true }),
        'Closed document: d (changes discarded)');
      await ok('open_document', { path: file, doc_id: 'again' });
      await ok('recover_from_autosave', { doc_id: 'again' });
      assert.match(await ok('get_paragraphs', { doc_id: 'again' }), /\[1\] \(Normal\) checkpointed\.\.\.\n$/);
      await ok('create_document', { doc_id: 'c' });
      assert.equal(await err('checkpoint', { doc_id: 'c' }),
        "Error: Invalid parameter 'path': checkpoint default path requires the document to have a known source path; " +
        'pass explicit path or open from disk first.');
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });
});

describe('document information and Direct Mode', { skip: !haveCorpus }, () => {
  test('labels, owner files, missing files, and no folder left behind', async () => {
    const dir = tempDir();
    const file = copyCorpus(SIMPLE, dir);
    const tempRoot = path.join(os.tmpdir(), `velnor-word-mcp-${process.geteuid()}`);
    const folders = () => (fs.existsSync(tempRoot) ? fs.readdirSync(tempRoot).length : 0);
    await withServer(async ({ ok, err }) => {
      const before = folders();
      const info = await ok('get_document_info', { source_path: file });
      assert.match(info, new RegExp(`^Document Info \\(${file.replace(/[.]/g, '\\.')}\\):\\n- Paragraphs: 1\\n- Characters: \\d+\\n- Words: \\d+\\n- Tables: 0$`));
      assert.equal(folders(), before);
      await ok('create_document', { doc_id: 'e' });
      assert.equal(await ok('get_document_info', { doc_id: 'e' }),
        'Document Info (e):\n- Paragraphs: 0\n- Characters: 0\n- Words: 0\n- Tables: 0');
      assert.equal(await ok('get_document_info', { doc_id: 'e', source_path: file }), info);
      assert.equal(await ok('get_document_info', { doc_id: 'e', source_path: 7 }),
        'Document Info (e):\n- Paragraphs: 0\n- Characters: 0\n- Words: 0\n- Tables: 0');
      assert.equal(await err('get_document_info', {}), 'Error: Missing required parameter: source_path or doc_id');
      assert.equal(await err('get_document_info', { source_path: '' }), 'Error: File not found: ');
      const missing = path.join(dir, 'none.docx');
      assert.equal(await err('get_paragraphs', { source_path: missing }), `Error: File not found: ${missing}`);
      assert.equal(await err('get_text', { doc_id: 'e' }), 'Error: Missing required parameter: source_path');
      const text = await ok('get_text', { source_path: file });
      assert.equal(text, "Today's Special: Salmon Sold out");
      assert.equal(await ok('get_document_text', { source_path: file }), text);
      assert.equal(folders(), before);

      fs.writeFileSync(path.join(dir, `~$${path.basename(file)}`), 'owner');
      const owner = `Error: Invalid format: File is open in Microsoft Word. Please save and close it first: ${path.basename(file)}`;
      assert.equal(await err('get_document_info', { source_path: file }), owner);
      assert.equal(await err('get_paragraphs', { source_path: file }), owner);
      assert.equal(await err('get_text', { source_path: file }), owner);
      assert.equal(await err('get_document_info', { source_path: missing }), `Error: File not found: ${missing}`);
      // A session opened on the file is not guarded.
      await ok('open_document', { path: file, doc_id: 'f' });
      await err('get_document_info', { source_path: dir });
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });
});

describe('paragraph tools', () => {
  test('insert, update, delete, insert_text with their replies and refusals', async () => {
    await withServer(async ({ ok, err, call }) => {
      await ok('create_document', { doc_id: 'p' });
      assert.equal(await ok('get_paragraphs', { doc_id: 'p' }), 'No paragraphs in document');
      assert.equal(await ok('insert_paragraph', { doc_id: 'p', text: 'one' }), 'Inserted paragraph at index 0');
      assert.equal(await ok('insert_paragraph', { doc_id: 'p', text: 'three' }), 'Inserted paragraph at index 1');
      assert.equal(await ok('insert_paragraph', { doc_id: 'p', text: 'two', after_text: 'one' }),
        "Inserted paragraph after text 'one' (instance 1)");
      assert.equal(await ok('insert_paragraph', { doc_id: 'p', text: 'zero', index: -4, style: 'Title' }),
        'Inserted paragraph at index -4');
      assert.equal(await ok('insert_paragraph', { doc_id: 'p', text: 'end', index: '2' }), 'Inserted paragraph at index 4');
      assert.equal(await ok('insert_paragraph', { doc_id: 'p', text: 'before', before_text: 'end' }),
        "Inserted paragraph before text 'end' (instance 1)");
      assert.equal(await ok('get_paragraphs', { doc_id: 'p' }),
        'Paragraphs:\n[0] (Title) zero...\n[1] (Normal) one...\n[2] (Normal) two...\n[3] (Normal) three...\n' +
        '[4] (Normal) before...\n[5] (Normal) end...\n');
      const refusals = [
        [{ index: 2, after_text: 'one' }, 'Error: insert_paragraph: received conflicting anchors: after_text + index. Specify exactly one.'],
        [{ text_instance: 0 }, 'Error: insert_paragraph: text_instance must be \u2265 1, got 0.'],
        [{ after_text: 'one', text_instance: 2 }, "Error: insert_paragraph: text 'one' not found (instance 2)"],
        [{ after_image_id: 'rId1' }, "Error: insert_paragraph: image rId 'rId1' not found"],
        [{ into_table_cell: { table_index: 0, row: 0 } },
          'Error: insert_paragraph: into_table_cell requires all three fields (table_index, row, col); got partial dict'],
        [{ into_table_cell: { table_index: 2, row: 1, col: 0 } }, 'Error: insert_paragraph: table[2] cell (row: 1, col: 0) out of range'],
      ];
      for (const [args, reply] of refusals) {
        assert.deepEqual(await call('insert_paragraph', { doc_id: 'p', text: 'no', ...args }), { text: reply, isError: true });
      }
      assert.equal(await ok('update_paragraph', { doc_id: 'p', index: 3, text: 'THREE' }), 'Updated paragraph at index 3');
      assert.equal(await ok('delete_paragraph', { doc_id: 'p', index: 4 }), 'Deleted paragraph at index 4');
      assert.equal(await ok('insert_text', { doc_id: 'p', paragraph_index: 1, text: '!' }), 'Inserted text at paragraph 1 (at end)');
      assert.equal(await ok('insert_text', { doc_id: 'p', paragraph_index: 2, text: '<', position: -1 }),
        'Inserted text at paragraph 2, position -1');
      assert.equal(await ok('insert_text', { doc_id: 'p', paragraph_index: 3, text: '-', position: 3 }),
        'Inserted text at paragraph 3, position 3');
      assert.equal(await ok('get_paragraphs', { doc_id: 'p' }),
        'Paragraphs:\n[0] (Title) zero...\n[1] (Normal) one!...\n[2] (Normal) <two...\n[3] (Normal) THR-EE...\n[4] (Normal) end...\n');
      assert.equal(await err('delete_paragraph', { doc_id: 'p', index: -1 }), 'Error: Invalid index: -1');
      assert.equal(await err('update_paragraph', { doc_id: 'p', index: 5, text: 'x' }), 'Error: Invalid index: 5');
      assert.equal(await err('update_paragraph', { doc_id: 'p', index: '1', text: 'x' }), 'Error: Missing required parameter: index');
      assert.equal(await err('insert_text', { text: 'x' }), 'Error: Missing required parameter: doc_id');
      assert.equal(await err('insert_text', { doc_id: 'q', paragraph_index: 0, text: 'x' }), 'Error: Document not found: q');
      assert.equal(await err('insert_paragraph', { doc_id: 'p' }), 'Error: Missing required parameter: text');
      const long = 'x'.repeat(60);
      await ok('insert_paragraph', { doc_id: 'p', text: long });
      assert.match(await ok('get_paragraphs', { doc_id: 'p' }), new RegExp(`\\[5\\] \\(Normal\\) ${'x'.repeat(50)}\\.\\.\\.\\n$`));
    });
  });

  test('into_table_cell and after_text inside a table on a real file', { skip: !haveCorpus }, async () => {
    const dir = tempDir();
    const file = copyCorpus(TABLES, dir);
    await withServer(async ({ ok }) => {
      await ok('open_document', { path: file, doc_id: 't' });
      const info = await ok('get_document_info', { doc_id: 't' });
      assert.match(info, /- Tables: [1-9]/);
      assert.equal(await ok('insert_paragraph', { doc_id: 't', text: 'in cell', into_table_cell: { table_index: 0, row: 0, col: 0 } }),
        'Inserted paragraph into table[0] cell (row: 0, col: 0)');
      assert.match(await ok('get_document_session_state', { doc_id: 't' }), /- Dirty: true\n/);
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });
});

describe('shutdown flush', () => {
  test('dirty sessions are saved in id order at end of input, the rest warned about', { skip: !haveCorpus || needsWriter.skip }, async () => {
    const dir = tempDir();
    const files = Object.fromEntries(['b', 'a', 'B'].map((id) => [id, copyCorpus(SIMPLE, dir, `${id}-doc.docx`)]));
    const stderr = await withServer(async ({ ok }) => {
      for (const id of ['b', 'a', 'B']) {
        await ok('open_document', { path: files[id], doc_id: id });
        await ok('insert_paragraph', { doc_id: id, text: `flushed ${id}` });
      }
      await ok('create_document', { doc_id: 'new' });
      await ok('insert_paragraph', { doc_id: 'new', text: 'lost' });
      fs.unlinkSync(files.a);
      fs.mkdirSync(files.a);
    });
    assert.equal(stderr,
      `Warning: failed to flush 'a' to '${files.a}' during shutdown: ${files.a}: Is a directory\n` +
      "Warning: document 'new' has unsaved changes but no save path; shutdown flush skipped.\n");
    for (const id of ['b', 'B']) {
      await withServer(async ({ ok }) => {
        assert.match(await ok('get_text', { source_path: files[id] }), new RegExp(`flushed ${id}$`));
      });
    }
    fs.rmSync(dir, { recursive: true, force: true });
  });
});

describe('corpus round trip', () => {
  const picks = ['docx4j__tables.docx', 'pandoc__lists.docx', SIMPLE, 'powertools__Image.docx'];
  test('edits touch only the main document part', { skip: !haveCorpus || needsWriter.skip }, async () => {
    const { unzipEntries } = await import('./zipEntries.mjs');
    const dir = tempDir();
    for (const name of picks) {
      const file = copyCorpus(name, dir);
      const before = unzipEntries(fs.readFileSync(file));
      await withServer(async ({ ok }) => {
        await ok('open_document', { path: file, doc_id: 'r' });
        await ok('insert_paragraph', { doc_id: 'r', text: 'Inserted first', index: 0 });
        await ok('insert_paragraph', { doc_id: 'r', text: 'Appended last' });
        await ok('update_paragraph', { doc_id: 'r', index: 0, text: 'Updated first' });
        await ok('insert_paragraph', { doc_id: 'r', text: 'Deleted soon', index: 1 });
        await ok('delete_paragraph', { doc_id: 'r', index: 1 });
        await ok('save_document', { doc_id: 'r' });
        await ok('close_document', { doc_id: 'r' });
        await ok('open_document', { path: file, doc_id: 'again' });
        const listing = await ok('get_paragraphs', { doc_id: 'again' });
        assert.match(listing, /^Paragraphs:\n\[0\] \(Normal\) Updated first\.\.\.\n/, name);
        assert.match(listing, /\(Normal\) Appended last\.\.\.\n$/, name);
        assert.ok(!listing.includes('Deleted soon'), name);
      });
      const after = unzipEntries(fs.readFileSync(file));
      assert.deepEqual([...after.keys()].sort(), [...before.keys()].sort(), name);
      for (const [entry, bytes] of before) {
        if (entry === 'word/document.xml') {
          assert.notDeepEqual(after.get(entry), bytes, name);
        } else {
          assert.deepEqual(after.get(entry), bytes, `${name}: ${entry} changed`);
        }
      }
    }
    fs.rmSync(dir, { recursive: true, force: true });
  });
});
