// Pictures and document properties end to end through the official client:
// inline insertion from Base64 data and from files, listing, resizing,
// styling, exporting, floating pictures saved and reopened, and the core
// properties.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const withServer = (fn) => withClient('velnor-e2e-images', fn);

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-images-'));

function u32(n) {
  const b = Buffer.alloc(4);
  b.writeUInt32BE(n >>> 0);
  return b;
}

// A PNG of the given size: signature, header chunk, an optional filler
// chunk, end chunk (check sums are not looked at).
function png(width, height, filler = 0) {
  const ihdr = Buffer.concat([u32(13), Buffer.from('IHDR'), u32(width), u32(height), Buffer.from([8, 6, 0, 0, 0]), u32(0)]);
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), ihdr];
  if (filler > 0) parts.push(u32(filler), Buffer.from('teXt'), Buffer.alloc(filler, 0x78), u32(0));
  parts.push(u32(0), Buffer.from('IEND'), u32(0xae426082));
  return Buffer.concat(parts);
}

test('inline pictures: insert, list, resize, style, export', async () => {
  const T = tempDir();
  const chart = png(640, 480, 1023 - 45 - 12); // 1,023 bytes
  assert.equal(chart.length, 1023);
  await withServer(async ({ ok, err }) => {
    await ok('create_document', { doc_id: 'd' });
    const inserted = await ok('insert_image', {
      doc_id: 'd', base64: chart.toString('base64'), file_name: 'chart.png', width: 640, height: 480,
    });
    const m = /^Inserted image 'chart\.png' with id '(rId\d+)' \(640x480 pixels\)$/.exec(inserted);
    assert.ok(m, inserted);
    const id = m[1];
    assert.equal(await err('insert_image', { doc_id: 'd', base64: '@@@', file_name: 'a.png', width: 1, height: 1 }),
      'Error: Invalid Base64 encoded image data');
    for (const name of ['', '.', '..', '/', '\\', 'a/b.png', 'bell\u0007.png']) {
      assert.match(await err('insert_image', { doc_id: 'd', base64: chart.toString('base64'), file_name: name, width: 1, height: 1 }),
        /^Error: Unsafe image file name: /, JSON.stringify(name));
    }

    assert.equal(await ok('list_images', { doc_id: 'd' }), `Found 1 image(s):\n- id: ${id}, file: chart.png, size: 640x480px\n`);
    assert.equal(await ok('update_image', { doc_id: 'd', image_id: id, height: 100 }), `Updated image '${id}': height: 100px`);
    assert.equal(await ok('set_image_style', { doc_id: 'd', image_id: id, has_border: true, border_color: 'FF0000' }),
      `Updated image style for '${id}': border: true, color: FF0000`);
    assert.equal(await ok('list_images', { doc_id: 'd' }), `Found 1 image(s):\n- id: ${id}, file: chart.png, size: 640x100px\n`);

    const target = path.join(T, 'new', 'dir', 'c.png');
    assert.equal(await ok('export_image', { doc_id: 'd', image_id: id, save_path: target }), `Saved image ${id} to ${target} (0KB)`);
    assert.deepEqual(fs.readFileSync(target), chart);
    assert.equal(await err('export_image', { doc_id: 'd', image_id: 'rId99', save_path: target }),
      'Error: Parse error: 找不到圖片 ID: rId99');
    assert.match(await err('export_image', { doc_id: 'd', image_id: id, save_path: path.join(T, 'new') }), /is a folder/);

    // A second picture of the same name: its own part, both exported.
    await ok('insert_image', { doc_id: 'd', base64: png(2, 2).toString('base64'), file_name: 'chart.png', width: 2, height: 2 });
    const all = path.join(T, 'all');
    const exported = await ok('export_all_images', { doc_id: 'd', output_dir: all });
    assert.equal(exported, `Exported 2 image(s) to ${all}:\n  - chart.png (0KB)\n  - chart-2.png (0KB)\n`);
    assert.deepEqual(fs.readFileSync(path.join(all, 'chart.png')), chart);
    assert.deepEqual(fs.readFileSync(path.join(all, 'chart-2.png')), png(2, 2));

    const saved = path.join(T, 'two.docx');
    await ok('save_document', { doc_id: 'd', path: saved });
    await ok('open_document', { doc_id: 'r', path: saved });
    const listed = await ok('list_images', { doc_id: 'r' });
    assert.match(listed, /^Found 2 image\(s\):\n/);
    assert.match(listed, /file: chart\.png, size: 640x100px\n/);
  });
});

test('pictures from files: sizes from the picture, anchors refused together', async () => {
  const T = tempDir();
  const wide = path.join(T, 'wide.png');
  fs.writeFileSync(wide, png(1000, 333));
  await withServer(async ({ ok, err }) => {
    await ok('create_document', { doc_id: 'd' });
    await ok('insert_paragraph', { doc_id: 'd', text: 'first' });
    assert.match(await ok('insert_image_from_path', { doc_id: 'd', path: wide, width: 500 }), /\(500x166 pixels\)$/);
    assert.match(await ok('insert_image_from_path', { doc_id: 'd', path: wide, height: 100 }), /\(300x100 pixels\)$/);
    assert.equal(await err('insert_image_from_path', { doc_id: 'd', path: wide, after_text: 'first', index: 0 }),
      'Error: insert_image_from_path: received conflicting anchors: after_text + index. Specify exactly one.');
    assert.match(await err('insert_image_from_path', { doc_id: 'd', path: T }), /^Error: /);
  });
});

test('floating pictures: saved as an anchor and reopened; the catalogue form in pixels', async () => {
  const T = tempDir();
  const logo = path.join(T, 'logo.png');
  fs.writeFileSync(logo, png(8, 8));
  await withServer(async ({ ok, err }) => {
    await ok('create_document', { doc_id: 'd' });
    await ok('insert_paragraph', { doc_id: 'd', text: 'anchor here' });
    assert.equal(await ok('insert_floating_image', { doc_id: 'd', path: logo }), "Inserted floating image 'logo.png' at paragraph 0");
    assert.equal(await ok('insert_floating_image', {
      doc_id: 'd', base64: png(8, 8).toString('base64'), file_name: 'logo.png', width: 10, height: 10,
      horizontal_position: 'center', relative_to_h: 'page', wrap_type: 'topAndBottom',
    }), "Inserted floating image 'logo-2.png' at paragraph 0");
    const notPicture = path.join(T, 'notes.png');
    fs.writeFileSync(notPicture, 'plain text');
    assert.match(await err('insert_floating_image', { doc_id: 'd', path: notPicture }), /^Error: Invalid format: 'notes\.png' is not a whole/);

    const saved = path.join(T, 'floating.docx');
    await ok('save_document', { doc_id: 'd', path: saved });
    const entries = unzipEntries(fs.readFileSync(saved));
    const body = entries.get('word/document.xml').toString('utf8');
    assert.match(body, /<wp:anchor[^>]*>[\s\S]*cx="2000000"[\s\S]*<wp:wrapSquare/);
    assert.match(body, /<wp:positionH relativeFrom="page">\s*<wp:align>center<\/wp:align>/);
    assert.match(body, /cx="95250"/);
    assert.ok(entries.has('word/media/logo.png'));
    assert.ok(entries.has('word/media/logo-2.png'));

    await ok('open_document', { doc_id: 'r', path: saved });
    const listed = await ok('list_images', { doc_id: 'r' });
    assert.match(listed, /^Found 2 image\(s\):\n/);
  });
});

test('document properties, in the session and read back from the saved file', async () => {
  const T = tempDir();
  await withServer(async ({ ok }) => {
    await ok('create_document', { doc_id: 'd' });
    assert.equal(await ok('get_document_properties', { doc_id: 'd' }), 'No document properties set');
    assert.equal(await ok('set_document_properties', { doc_id: 'd', title: 'Q' }), 'Updated document properties');
    assert.equal(await ok('get_document_properties', { doc_id: 'd' }), 'Document Properties:\n- Title: Q\n');
    const saved = path.join(T, 'props.docx');
    await ok('save_document', { doc_id: 'd', path: saved });
    const listed = await ok('get_document_properties', { source_path: saved });
    assert.match(listed, /^Document Properties:\n- Title: Q\n/);
    for (const line of listed.split('\n').filter((l) => /^- (Created|Modified): /.test(l))) {
      assert.match(line, /^- (Created|Modified): \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \+0000$/);
    }
  });
});
