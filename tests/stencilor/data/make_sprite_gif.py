# Writes sprite.gif, the 32 x 48 GIF fixture: black background, a sprite whose palette holds
# near-black colours (#010000, #000001, #000100, #020202) beside pure black. Run: python3 make_sprite_gif.py
import struct, random
random.seed(7)
w,h=32,48
pal=[(0,0,0),(1,0,0),(0,0,1),(0,1,0),(2,2,2),(200,40,40),(40,200,90),(250,250,250),(90,60,30)]
idx=[[0]*w for _ in range(h)]
for y in range(h):
    for x in range(w):
        if 6<=x<26 and 8<=y<40: idx[y][x]=random.randrange(len(pal))
        elif random.random()<0.03: idx[y][x]=random.randrange(1,5)
pal16=pal+[(0,0,0)]*(16-len(pal))
mincode=4
def lzw(data):
    clear=1<<mincode; eoi=clear+1
    out=[]; bits=0; nbits=0
    def emit(c,size):
        nonlocal bits,nbits
        bits|=c<<nbits; nbits+=size
        while nbits>=8: out.append(bits&255); bits>>=8; nbits-=8
    table={bytes([i]):i for i in range(clear)}
    size=mincode+1; nxt=eoi+1
    emit(clear,size)
    cur=b''
    for v in data:
        s=cur+bytes([v])
        if s in table: cur=s; continue
        emit(table[cur],size)
        if nxt<4096:
            table[s]=nxt; nxt+=1
            if nxt>(1<<size) and size<12: size+=1
        else:
            emit(clear,size); table={bytes([i]):i for i in range(clear)}; size=mincode+1; nxt=eoi+1
        cur=bytes([v])
    emit(table[cur],size); emit(eoi,size)
    if nbits: out.append(bits&255)
    return bytes(out)
flat=[v for row in idx for v in row]
comp=lzw(flat)
blocks=b''.join(bytes([len(comp[i:i+255])])+comp[i:i+255] for i in range(0,len(comp),255))+b'\0'
gif=b'GIF89a'+struct.pack('<HHBBB',w,h,0xF3,0,0)+b''.join(bytes(c) for c in pal16)
gif+=b','+struct.pack('<HHHHB',0,0,w,h,0)+bytes([mincode])+blocks+b';'
open('sprite.gif','wb').write(gif)
