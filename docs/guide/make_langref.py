#!/usr/bin/env python3
# Makes the guide's model language pages (langref/reffront.htm and
# langref/tutorial.htm) from docs/models/language.md and tutorial.md; run it
# again after changing those. An argument names another output folder (the
# test that the kept pages are current writes there).
import html, os, re, sys
here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, '..', 'models')
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'langref')
os.makedirs(out, exist_ok=True)

def slug(t):
    t = re.sub(r'[`*]', '', t).lower()
    return re.sub(r'[^a-z0-9 _-]', '', t).strip().replace(' ', '-')

def inline(t):
    parts = re.split(r'(`[^`]+`)', t)
    res = []
    for p in parts:
        if p.startswith('`') and p.endswith('`') and len(p) > 1:
            res.append('<code>' + html.escape(p[1:-1], quote=False) + '</code>')
        else:
            p = html.escape(p, quote=False)
            p = re.sub(r'\*\*([^*]+)\*\*', r'<b>\1</b>', p)
            p = re.sub(r'(?<![\w*])\*([^*]+)\*(?![\w*])', r'<i>\1</i>', p)
            def link(m):
                href = m.group(2).replace('tutorial.md', 'tutorial.htm').replace('language.md', 'reffront.htm')
                return '<a href="%s">%s</a>' % (href, m.group(1))
            p = re.sub(r'\[([^\]]+)\]\(([^)]+)\)', link, p)
            res.append(p)
    return ''.join(res)

def convert(md):
    lines = md.split('\n')
    res, i, title = [], 0, ''
    para = []
    def flush():
        if para:
            res.append('<p>' + inline(' '.join(para)) + '</p>')
            para.clear()
    while i < len(lines):
        l = lines[i]
        if l.startswith('#'):
            flush()
            n = len(l) - len(l.lstrip('#'))
            text = l[n:].strip()
            if n == 1 and not title: title = re.sub(r'[`*]', '', text)
            res.append('<h%d id="%s">%s</h%d>' % (n, slug(text), inline(text), n))
        elif l.startswith('    ') and not para:
            block = []
            while i < len(lines) and (lines[i].startswith('    ') or (lines[i] == '' and i + 1 < len(lines) and lines[i+1].startswith('    '))):
                block.append(lines[i][4:]); i += 1
            res.append('<pre>' + html.escape('\n'.join(block), quote=False) + '</pre>')
            continue
        elif l.startswith('|'):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith('|'):
                rows.append(lines[i]); i += 1
            cells = lambda r: [c.strip() for c in r.strip().strip('|').split('|')]
            t = ['<table>', '<tr>' + ''.join('<th>%s</th>' % inline(c) for c in cells(rows[0])) + '</tr>']
            for r in rows[2:]:
                t.append('<tr>' + ''.join('<td>%s</td>' % inline(c) for c in cells(r)) + '</tr>')
            res.append('\n'.join(t + ['</table>']))
            continue
        elif re.match(r'^(- |\d+\. )', l):
            flush()
            tag = 'ul' if l.startswith('- ') else 'ol'
            items = []
            while i < len(lines) and (re.match(r'^(- |\d+\. )', lines[i]) or (lines[i].startswith('  ') and lines[i].strip())):
                if re.match(r'^(- |\d+\. )', lines[i]):
                    items.append(re.sub(r'^(- |\d+\. )', '', lines[i]))
                else:
                    items[-1] += ' ' + lines[i].strip()
                i += 1
            res.append('<%s>\n' % tag + '\n'.join('<li>%s</li>' % inline(x) for x in items) + '\n</%s>' % tag)
            continue
        elif l.strip() == '':
            flush()
        else:
            para.append(l.strip())
        i += 1
    flush()
    return title, '\n'.join(res)

for name, target in (('language.md', 'reffront.htm'), ('tutorial.md', 'tutorial.htm')):
    title, body = convert(open(os.path.join(src, name)).read())
    page = ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>%s - TESK</title>\n'
            '<link rel="stylesheet" href="../vora/guide.css">\n<style>table { border-collapse: collapse; } td, th { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; } pre { background: #eef2f8; padding: 0.5em; }</style>\n'
            '</head>\n<body>\n<p class="nav"><a href="../vora/vorafront.htm">User guide</a> | <a href="reffront.htm">Model language</a> | <a href="tutorial.htm">Tutorial</a></p>\n%s\n</body>\n</html>\n') % (html.escape(title), body)
    open(os.path.join(out, target), 'w').write(page)
print('ok')
