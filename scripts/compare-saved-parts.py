#!/usr/bin/env python3
"""Runs the same tool sequences against two builds of the server and compares what they save.

    scripts/compare-saved-parts.py OLD_SERVER NEW_SERVER

Each sequence opens a small document (paragraphs, a heading, a table, a header), makes its calls, saves and
compares every saved part and every reply of the two servers. It prints one line per sequence ("same" or
"DIFF" with the parts and replies that differ) and exits 1 when any differs. Against a build that held
what the tools insert as their markup, the sequences that edit an insertion afterwards ("caption edits",
"toc fmt", "cc delete keep") differ: the newer build writes what the older one writes after a reopen.
"""
import json, os, shutil, subprocess, sys, tempfile, zipfile

W='xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml"'
def fixture(path):
    body=('<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Chapter one</w:t></w:r></w:p>'
      '<w:p><w:r><w:t>First body paragraph with Figure 7 inside.</w:t></w:r></w:p>'
      '<w:tbl><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>Cell text</w:t></w:r></w:p></w:tc></w:tr></w:tbl>'
      '<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr><w:r><w:t>Second part</w:t></w:r></w:p>'
      '<w:p><w:r><w:t>Last paragraph.</w:t></w:r></w:p>'
      '<w:sectPr><w:headerReference w:type="default" r:id="rId7"/><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>')
    ct='<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/></Types>'
    rels='<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'
    drels='<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/></Relationships>'
    with zipfile.ZipFile(path,'w') as z:
        z.writestr('[Content_Types].xml',ct); z.writestr('_rels/.rels',rels); z.writestr('word/_rels/document.xml.rels',drels)
        z.writestr('word/document.xml','<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document '+W+'><w:body>'+body+'</w:body></w:document>')
        z.writestr('word/header1.xml','<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:hdr '+W+'><w:p><w:r><w:t>Head line</w:t></w:r></w:p></w:hdr>')

def run(binary, calls, folder):
    src=os.path.join(folder,'in.docx'); fixture(src); out=os.path.join(folder,'out.docx')
    p=subprocess.Popen([binary],stdin=subprocess.PIPE,stdout=subprocess.PIPE,stderr=subprocess.DEVNULL,text=True)
    n=[0]
    def call(m, params):
        n[0]+=1; p.stdin.write(json.dumps({'jsonrpc':'2.0','id':n[0],'method':m,'params':params})+'\n'); p.stdin.flush()
        while True:
            m_=json.loads(p.stdout.readline())
            if m_.get('id')==n[0]: return m_
    call('initialize',{'protocolVersion':'2025-03-26','capabilities':{},'clientInfo':{'name':'ab','version':'1'}})
    replies=[]
    for tool,args in [('open_document',{'path':src})]+calls+[('save_document',{'path':out})]:
        a=dict(args); a['doc_id']='d'
        r=call('tools/call',{'name':tool,'arguments':a})['result']
        replies.append((tool, r.get('isError',False), ''.join(c.get('text','') for c in r['content']).replace(folder,'<dir>')))
    p.stdin.close(); p.wait()
    with zipfile.ZipFile(out) as z: parts={i: z.read(i) for i in z.namelist()}
    return replies, parts

ROWS = [
    ["caption", [["insert_caption", {"label": "Figure", "caption_text": "A cat", "paragraph_index": 1}]]],
    ["caption chapter", [["insert_caption", {"label": "Table", "caption_text": "Numbers", "after_table_index": 0, "include_chapter_number": True}]]],
    ["two captions updated", [["insert_caption", {"label": "Figure", "caption_text": "One", "paragraph_index": 0}], ["insert_caption", {"label": "Figure", "caption_text": "Two", "paragraph_index": 3}], ["update_caption", {"index": 1, "new_caption_text": "Changed"}], ["update_all_fields", {}]]],
    ["caption edits", [["insert_caption", {"label": "Figure", "caption_text": "A cat", "paragraph_index": 1}], ["format_text", {"paragraph_index": 2, "bold": True}], ["replace_text", {"find": "A cat", "replace": "A dog"}]]],
    ["caption label", [["insert_caption", {"label": "Figure", "caption_text": "A cat", "paragraph_index": 1}], ["update_caption", {"index": 0, "new_label": "Table"}]]],
    ["caption delete", [["insert_caption", {"label": "Figure", "caption_text": "A cat", "paragraph_index": 1}], ["delete_caption", {"index": 0}]]],
    ["wrap", [["wrap_caption_seq", {"pattern": "Figure (\\d+)", "sequence_name": "Figure"}], ["update_all_fields", {}]]],
    ["wrap bm", [["wrap_caption_seq", {"pattern": "Figure (\\d+)", "sequence_name": "Figure", "insert_bookmark": True, "bookmark_template": "fig_${number}"}]]],
    ["toc", [["insert_toc", {"title": "Contents", "index": 0}]]],
    ["toc update", [["insert_toc", {"title": "Contents", "index": 0}], ["update_toc", {}]]],
    ["toc fmt", [["insert_toc", {"title": "Contents", "index": 0}], ["format_text", {"paragraph_index": 0, "bold": True}]]],
    ["tof", [["insert_table_of_figures", {"paragraph_index": 1, "caption_label": "Figure"}]]],
    ["index", [["insert_index_entry", {"paragraph_index": 1, "main_entry": "Cats"}], ["insert_index", {"paragraph_index": 4}]]],
    ["repeating", [["insert_repeating_section", {"index": 1, "tag": "people", "section_title": "People", "items": ["Ann", "Bob"]}], ["update_repeating_section_item", {"parent_id": 1, "item_index": 1, "text": "Carl"}]]],
    ["if", [["insert_if_field", {"paragraph_index": 1, "left_operand": "1", "operator": "=", "right_operand": "1", "True_text": "yes", "False_text": "no"}]]],
    ["calc", [["insert_calculation_field", {"paragraph_index": 1, "expression": "2+3"}]]],
    ["date", [["insert_date_field", {"paragraph_index": 1, "type": "DATE", "format": "yyyy"}]]],
    ["page", [["insert_page_field", {"paragraph_index": 1, "type": "NUMPAGES"}]]],
    ["merge", [["insert_merge_field", {"paragraph_index": 1, "field_name": "Name", "text_before": "Dear ", "text_after": ","}]]],
    ["seq", [["insert_sequence_field", {"paragraph_index": 1, "identifier": "Item"}], ["insert_sequence_field", {"paragraph_index": 4, "identifier": "Item"}], ["update_all_fields", {}]]],
    ["text field", [["insert_text_field", {"paragraph_index": 1, "name": "Who", "default_value": "nobody"}]]],
    ["checkbox", [["insert_checkbox", {"paragraph_index": 1, "name": "Ok", "checked": True}]]],
    ["dropdown", [["insert_dropdown", {"paragraph_index": 1, "name": "Pick", "options": ["a", "b"]}]]],
    ["page number", [["insert_page_number", {"format": "pageOfTotal"}]]],
    ["xref", [["insert_bookmark", {"name": "Target", "paragraph_index": 3}], ["insert_cross_reference", {"paragraph_index": 1, "reference_type": "bookmark", "reference_target": "Target"}]]],
    ["xref caption", [["insert_caption", {"label": "Figure", "caption_text": "A cat", "paragraph_index": 1}], ["insert_cross_reference", {"paragraph_index": 4, "reference_type": "figure", "reference_target": "Figure 1"}], ["update_all_fields", {}]]],
    ["cc plain", [["insert_content_control", {"paragraph_index": 1, "type": "plainText", "tag": "t1", "content": "Filled in"}], ["update_content_control_text", {"id": 1, "text": "Changed"}]]],
    ["cc rich", [["insert_content_control", {"paragraph_index": 1, "type": "richText", "tag": "t2", "placeholder": "Type here"}]]],
    ["cc dd", [["insert_content_control", {"paragraph_index": 1, "type": "dropDownList", "tag": "t3", "list_items": ["One", "Two"], "content": "Two"}]]],
    ["cc check", [["insert_content_control", {"paragraph_index": 1, "type": "checkbox", "tag": "t4"}]]],
    ["cc date", [["insert_content_control", {"paragraph_index": 1, "type": "date", "tag": "t5"}]]],
    ["cc replace", [["insert_content_control", {"paragraph_index": 1, "type": "richText", "tag": "t6", "content": "Old"}], ["replace_content_control_content", {"id": 1, "content_xml": "<w:r><w:t>New words</w:t></w:r>"}]]],
    ["cc delete keep", [["insert_content_control", {"paragraph_index": 1, "type": "richText", "tag": "t6", "content": "Old"}], ["delete_content_control", {"id": 1, "keep_content": True}]]],
    ["bad args", [["insert_caption", {"label": "figure", "paragraph_index": 1}], ["insert_if_field", {"paragraph_index": 99, "left_operand": "1", "operator": "=", "right_operand": "1", "True_text": "y", "False_text": "n"}], ["insert_toc", {"heading_levels": "9-1"}], ["insert_content_control", {"paragraph_index": 99, "type": "plainText", "tag": "x"}]]],
    ["eq display", [["insert_equation", {"latex": "x^2", "display_mode": True, "paragraph_index": 1}]]],
    ["eq inline", [["insert_equation", {"latex": "y", "display_mode": False, "paragraph_index": 1}]]],
    ["eq update", [["insert_equation", {"latex": "x^2", "display_mode": True, "paragraph_index": 1}], ["update_equation", {"index": 0, "latex": "\\frac{a}{b}"}], ["list_equations", {}]]],
    ["eq delete", [["insert_equation", {"latex": "y", "display_mode": False, "paragraph_index": 1}], ["insert_equation", {"latex": "z", "display_mode": True, "paragraph_index": 3}], ["delete_equation", {"index": 1}], ["list_equations", {}]]],
]



def main():
    bad = 0
    for name, calls in ROWS:
        calls = [(c[0], c[1]) for c in calls]
        a = tempfile.mkdtemp()
        b = tempfile.mkdtemp()
        try:
            ra, pa = run(sys.argv[1], calls, a)
            rb, pb = run(sys.argv[2], calls, b)
        finally:
            shutil.rmtree(a)
            shutil.rmtree(b)
        if ra == rb and pa == pb:
            print('same', name)
            continue
        bad += 1
        print('DIFF', name)
        for x, y in zip(ra, rb):
            if x != y:
                print('  reply', x, '\n     vs', y)
        for k in sorted(set(pa) | set(pb)):
            if pa.get(k) != pb.get(k):
                print('  part', k)
    print(bad, 'differ')
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
