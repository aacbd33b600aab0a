// Watermarks, protection, editable regions, layout properties and the
// password to open, end to end through the official client.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

// One server for the callback (debug log on); resolves with its stderr.
const withServer = (fn) =>
  withClient('velnor-e2e-protection', fn, { env: { ...process.env, VELNOR_WORD_MCP_LOG_LEVEL: 'debug' } });

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-layout-'));
const entry = (file, name) => unzipEntries(fs.readFileSync(file)).get(name)?.toString('utf8') ?? '';
const count = (text, needle) => text.split(needle).length - 1;

// A saved file with three paragraphs, the first with a tab stop at 2880.
async function threeParagraphs(ok, dir) {
  const file = path.join(dir, 'three.docx');
  await ok('create_document', { doc_id: 'seed' });
  for (const text of ['zero', 'one', 'two']) await ok('insert_paragraph', { doc_id: 'seed', text });
  await ok('insert_tab_stop', { doc_id: 'seed', paragraph_index: 0, position: 2880 });
  await ok('finalize_document', { doc_id: 'seed', path: file });
  return file;
}

test('watermarks through the client', async () => {
  const dir = tempDir();
  await withServer(async ({ ok, err, call }) => {
    const file = await threeParagraphs(ok, dir);
    await ok('open_document', { doc_id: 'w', path: file });
    assert.equal(
      await ok('insert_watermark', { doc_id: 'w', text: 'CONFIDENTIAL' }),
      'Watermark inserted: "CONFIDENTIAL" (font: Calibri Light, color: #C0C0C0, size: 72pt, semitransparent, rotation: -45\u00B0)',
    );
    await ok('save_document', { doc_id: 'w' });
    const listed = await call('list_watermarks', { doc_id: 'w' });
    if (!listed.text.startsWith('Error: Not implemented yet')) {
      assert.match(listed.text, /^\[\{"header_id":"rId\d+","type":"text","text":"CONFIDENTIAL"\}\]$/);
    }
    const headers = [...unzipEntries(fs.readFileSync(file)).entries()].filter(([n]) => /^word\/header\d*\.xml$/.test(n));
    assert.equal(headers.length, 1);
    assert.match(headers[0][1].toString('utf8'), /PowerPlusWaterMarkObject[\s\S]*<v:textpath[^>]*string="CONFIDENTIAL"/);

    assert.equal(await ok('remove_watermark', { doc_id: 'w' }), 'Watermark removed from document');
    await ok('save_document', { doc_id: 'w' });
    const after = await call('list_watermarks', { doc_id: 'w' });
    if (!after.text.startsWith('Error: Not implemented yet')) assert.equal(after.text, '[]');
    assert.doesNotMatch(entry(file, headers[0][0]), /PowerPlusWaterMarkObject/);

    const missing = path.join(dir, 'missing.png');
    assert.equal(await err('insert_image_watermark', { doc_id: 'w', image_path: missing }),
      `Error: Image file not found at '${missing}'`);
  });
});

test('protection and editable regions through the client', async () => {
  const dir = tempDir();
  const log = await withServer(async ({ ok, err }) => {
    const file = await threeParagraphs(ok, dir);
    await ok('open_document', { doc_id: 'p', path: file });
    assert.equal(await err('protect_document', { doc_id: 'p', protection_type: 'ReadOnly' }),
      'Error: Invalid protection type. Valid options: readOnly, comments, trackedChanges, forms');
    assert.equal(await ok('protect_document', { doc_id: 'p', protection_type: 'readOnly', password: 'pw' }),
      'Document protection enabled: readOnly (password protected)');
    assert.equal(await ok('restrict_editing_region', { doc_id: 'p', start_paragraph: 0, end_paragraph: 0 }),
      'Editable region set: paragraphs 0 to 0');
    assert.equal(await err('restrict_editing_region', { doc_id: 'p', start_paragraph: 2, end_paragraph: 1 }),
      'Error: Invalid index: 1');
    await ok('save_document', { doc_id: 'p' });

    const settings = entry(file, 'word/settings.xml');
    assert.equal(count(settings, '<w:documentProtection '), 1);
    for (const other of ['<w:defaultTabStop ', '<w:compat>', '<w:characterSpacingControl ']) {
      assert.ok(settings.includes(other), `${other} kept`);
    }
    // The password is nowhere: only its salted hash (whose Base64 is left out here).
    for (const [name, bytes] of unzipEntries(fs.readFileSync(file))) {
      const text = bytes.toString('latin1').replace(/w:(hash|salt)="[^"]*"/g, '');
      assert.ok(!text.includes('pw'), `password in ${name}`);
    }
    const document = entry(file, 'word/document.xml');
    const starts = [...document.matchAll(/<w:permStart w:id="([^"]+)"/g)].map((m) => m[1]);
    const ends = [...document.matchAll(/<w:permEnd w:id="([^"]+)"/g)].map((m) => m[1]);
    assert.deepEqual(starts, ends);
    assert.equal(starts.length, 1);

    assert.match(await err('unprotect_document', { doc_id: 'p', password: 'wrong' }), /^Error: /);
    assert.match(await err('unprotect_document', { doc_id: 'p' }), /^Error: /);
    assert.equal(await ok('unprotect_document', { doc_id: 'p', password: 'pw' }), 'Document protection removed');
    await ok('save_document', { doc_id: 'p' });
    assert.equal(count(entry(file, 'word/settings.xml'), '<w:documentProtection'), 0);
  });
  const withoutPaths = log.split(dir).join('');
  assert.ok(!/[=:" ]pw\b/.test(withoutPaths), 'password in the debug log');
});

test('layout properties through the client', async () => {
  const dir = tempDir();
  await withServer(async ({ ok, err }) => {
    const file = await threeParagraphs(ok, dir);
    await ok('open_document', { doc_id: 'l', path: file });
    assert.equal(await ok('set_line_numbers', { doc_id: 'l', enable: true }),
      'Line numbers enabled (start: 1, count by: 1, restart: continuous, distance: 360 twips)');
    assert.equal(
      await ok('set_page_borders', { doc_id: 'l', style: 'single', top: false, bottom: false, left: false, right: false }),
      'Page borders set: style=single, color=#000000, size=4, offset from text, borders: ');
    assert.equal(await err('set_page_borders', { doc_id: 'l', style: 'Single' }),
      'Error: Invalid border style. Valid options: single, double, dotted, dashed, thick, none');
    assert.equal(await ok('insert_tab_stop', { doc_id: 'l', paragraph_index: 0, position: 720 }),
      'Tab stop added at position 720 twips (alignment: left, leader: none) for paragraph 0');
    assert.equal(await err('set_outline_level', { doc_id: 'l', paragraph_index: 99, level: 10 }),
      'Error: Outline level must be between 0 (body text) and 9');
    await ok('set_outline_level', { doc_id: 'l', paragraph_index: 1, level: 2 });
    await ok('save_document', { doc_id: 'l' });
    const xml = entry(file, 'word/document.xml');
    assert.match(xml, /<w:lnNumType [^>]*w:distance="360"/);
    assert.equal(count(xml, '<w:tabs>'), 1);
    assert.match(xml, /<w:tabs><w:tab [^>]*w:pos="720"\/><w:tab [^>]*w:pos="2880"\/><\/w:tabs>/);
    assert.match(xml, /<w:outlineLvl w:val="1"\/>/);
  });
});

test('the password to open through the client', async () => {
  const dir = tempDir();
  await withServer(async ({ ok, err }) => {
    const file = await threeParagraphs(ok, dir);
    await ok('open_document', { doc_id: 'e', path: file });
    assert.equal(await ok('set_document_password', { doc_id: 'e', password: 'open sesame' }),
      'Document password set (password length: 11 characters)');
    const locked = path.join(dir, 'locked.docx');
    await ok('save_document', { doc_id: 'e', path: locked });
    const bytes = fs.readFileSync(locked);
    assert.deepEqual([...bytes.subarray(0, 8)], [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
    assert.ok(!bytes.includes(Buffer.from('open sesame')));
    const refused = await err('open_document', { doc_id: 'x', path: locked });
    assert.match(refused, /password-protected/);
    assert.doesNotMatch(refused, /Invalid \.docx/);
    assert.match(await err('remove_document_password', { doc_id: 'e', current_password: 'wrong' }), /^Error: /);
    const plain = path.join(dir, 'plain.docx');
    assert.equal(await ok('remove_document_password', { doc_id: 'e', current_password: 'open sesame' }),
      'Document password removed');
    await ok('save_document', { doc_id: 'e', path: plain });
    assert.equal(fs.readFileSync(plain).readUInt32LE(0), 0x04034b50);

    const tool = spawnSync('msoffcrypto-tool', ['-p', 'open sesame', locked, path.join(dir, 'decrypted.docx')]);
    if (tool.error) return; // the oracle is not installed
    assert.equal(tool.status, 0, tool.stderr.toString());
    const decrypted = unzipEntries(fs.readFileSync(path.join(dir, 'decrypted.docx')));
    assert.deepEqual([...decrypted.keys()], [...unzipEntries(fs.readFileSync(plain)).keys()]);
  });
});
