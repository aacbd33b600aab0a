// Run read-back, formatted search, word counts and paragraph decoration end
// to end through the official client, on small packages written here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const withServer = (fn) => withClient('velnor-e2e-readback', fn);

// A ZIP of stored entries.
function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of entries) {
    const nameBytes = Buffer.from(name, 'utf8');
    const data = Buffer.from(text, 'utf8');
    const crc = zlib.crc32(data);
    // The fields both headers share: version, CRC, sizes and name length,
    // from `at` on (the central header has one more version field first).
    const header = (size, signature, at) => {
      const b = Buffer.alloc(size);
      b.writeUInt32LE(signature, 0);
      b.writeUInt16LE(20, at - 2);
      b.writeUInt32LE(crc, at + 8);
      b.writeUInt32LE(data.length, at + 12);
      b.writeUInt32LE(data.length, at + 16);
      b.writeUInt16LE(nameBytes.length, at + 20);
      return b;
    };
    const local = header(30, 0x04034b50, 6);
    const central = header(46, 0x02014b50, 8);
    central.writeUInt16LE(20, 4);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
function writeDocx(file, body) {
  const entries = [
    ['[Content_Types].xml',
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' +
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ' +
      'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>'],
    ['_rels/.rels',
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' +
      '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" ' +
      'Target="word/document.xml"/></Relationships>'],
    ['word/document.xml',
      `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="${W}"><w:body>${body}</w:body></w:document>`],
  ];
  fs.writeFileSync(file, zip(entries));
  return file;
}

const para = (text, rPr = '') => `<w:p><w:r>${rPr ? `<w:rPr>${rPr}</w:rPr>` : ''}<w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-readback-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

test('a bold, italic, red 11 pt run read back three ways', async () => {
  const file = writeDocx(path.join(dir, 'hello.docx'),
    para('Hello', '<w:b/><w:i/><w:color w:val="ff0000"/><w:sz w:val="22"/>'));
  await withServer(async ({ ok }) => {
    await ok('open_document', { doc_id: 'h', path: file });
    assert.equal(await ok('get_paragraph_runs', { doc_id: 'h', paragraph_index: 0 }),
      'Paragraph [0] Runs:\n  Run [0]:\n    Text: "Hello"\n    Format: bold, italic, color:#ff0000, size:11pt\n');
    assert.equal(await ok('get_text_with_formatting', { doc_id: 'h' }), '[0] {{color:red}}***Hello***{{/color}}');
    assert.equal(await ok('list_all_formatted_text', { doc_id: 'h', format_type: 'Bold' }),
      'Found 1 bold text segment(s):\n[Para 0] "Hello"\n');
    assert.equal(await ok('search_by_formatting', { doc_id: 'h', color: 'FF0000' }),
      'Found 1 match(es):\n  [Para 0, Run 0]: "Hello"\n    Format: bold, italic, color:#ff0000\n');
  });
});

test('formatted search and word counts', async () => {
  const thousand = 'w '.repeat(1000);
  const counted = writeDocx(path.join(dir, 'count.docx'), para(`${thousand}漢字`));
  const sections = writeDocx(path.join(dir, 'sections.docx'),
    para('Say Hello') + para('Preface words here') + para('1. Introduction') + para('Introductions are long'));
  await withServer(async ({ ok, err }) => {
    await ok('open_document', { doc_id: 's', path: sections });
    assert.equal(await ok('search_text_with_formatting', { doc_id: 's', query: 'hello', context_chars: 0 }),
      "Found 1 match(es) for 'hello':\n[Para 0] ...Hello\n  Format: (none)\n");
    assert.equal(await ok('get_word_count_by_section', { source_path: counted }),
      'Word Count Summary:\n  Total words: 1,002\n  Total characters (no spaces): 1,002\n  Total paragraphs: 1');
    assert.equal(await ok('get_word_count_by_section',
      { doc_id: 's', section_markers: ['Introduction'], exclude_sections: ['introduction'] }),
    'Word Count by Section:\n  (Before first section): 5 words\n  Introduction: 4 words\n' +
      `  ${'\u2500'.repeat(29)}\n  Total: 9 words\n`);
    assert.equal(await err('get_paragraph_runs', { doc_id: 's', paragraph_index: '0' }),
      'Error: Missing required parameter: paragraph_index');
  });
});

test('decoration replies, refusals and the saved XML', async () => {
  const file = writeDocx(path.join(dir, 'decorate.docx'),
    '<w:p><w:pPr><w:pBdr><w:bottom w:val="wave" w:sz="8" w:space="2" w:color="FF0000"/></w:pBdr></w:pPr>' +
    '<w:r><w:rPr><w:spacing w:val="20"/><w:effect w:val="sparkle"/></w:rPr><w:t>Decorated</w:t></w:r></w:p>' +
    '<w:sdt><w:sdtContent>' + para('Inside') + '</w:sdtContent></w:sdt>');
  const out = path.join(dir, 'decorated.docx');
  await withServer(async ({ ok, err }) => {
    await ok('open_document', { doc_id: 'd', path: file });
    assert.equal(await ok('set_paragraph_border', { doc_id: 'd', paragraph_index: 0 }), 'Set border on paragraph 0');
    assert.equal(await ok('set_paragraph_shading', { doc_id: 'd', paragraph_index: 0, fill: 'FFFF00', pattern: 'solid' }),
      'Set shading on paragraph 0 (fill: #FFFF00)');
    assert.equal(await ok('set_character_spacing', { doc_id: 'd', paragraph_index: 0, spacing: 40 }),
      'Set character spacing on paragraph 0: spacing: 40');
    assert.equal(await err('set_text_effect', { doc_id: 'd', paragraph_index: 0, effect: 'Shimmer' }),
      "Error: Invalid parameter 'effect': Unknown effect type: Shimmer. " +
      'Valid: blinkBackground, lights, antsBlack, antsRed, shimmer, sparkle, none');
    assert.equal(await ok('set_text_effect', { doc_id: 'd', paragraph_index: 0, effect: 'antsRed' }),
      "Applied 'antsRed' effect to paragraph 0");
    // The paragraph inside the content control is listed, and edited under its listed index.
    assert.equal(await ok('set_paragraph_shading', { doc_id: 'd', paragraph_index: 1, fill: '00FF00' }),
      'Set shading on paragraph 1 (fill: #00FF00)');
    assert.equal(await err('set_paragraph_shading', { doc_id: 'd', paragraph_index: 2, fill: '0000FF' }),
      'Error: Invalid index: 2');
    await ok('save_document', { doc_id: 'd', path: out });
  });
  const xml = unzipEntries(fs.readFileSync(out)).get('word/document.xml').toString('utf8');
  const count = (piece) => xml.split(piece).length - 1;
  for (const side of ['top', 'bottom', 'left', 'right']) {
    assert.equal(count(`<w:${side} w:val="single" w:sz="4" w:space="1" w:color="000000"/>`), 1, side);
  }
  assert.equal(count('<w:pBdr>'), 1);
  assert.equal(count('<w:shd '), 2);
  assert.equal(count('<w:spacing '), 1);
  assert.equal(count('<w:spacing w:val="40"/>'), 1);
  assert.equal(count('<w:effect '), 1);
  assert.equal(count('<w:effect w:val="antsRed"/>'), 1);
  assert.equal(count('<w:sdtContent><w:p><w:pPr><w:shd w:val="clear" w:fill="00FF00"/></w:pPr>'), 1);
  assert.equal(count('0000FF'), 0);
});
